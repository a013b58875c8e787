#include "Classes.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstdio>

namespace {

void WriteToStderr(const std::exception& error) {
    (void)std::fprintf(stderr, "codecount: %s\n", error.what());
}

} // namespace

void (*ApplicationHandleException)(const std::exception& error) = WriteToStderr;

void ReportException(const std::exception& error) noexcept {
    // Reporting can fail too, as when memory has run out: then stderr has to do.
    try {
        ApplicationHandleException(error);
    } catch (...) {
        WriteToStderr(error);
    }
}

void ReportUnknownException() noexcept {
    try {
        ReportException(Exception(u"Unknown error"));
    } catch (...) {
        // Not even the message could be made: memory has run out.
        (void)std::fputs("codecount: Unknown error\n", stderr);
    }
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (handler)
        RunReporting([&] { handler(sender); });
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner)
        owner->owned_.emplace_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    // Deleted directly rather than by its owner: leave the owner's list.
    if (owner_) {
        auto& siblings = owner_->owned_;
        const auto self = std::find_if(siblings.begin(), siblings.end(),
                                       [this](const auto& owned) { return owned.get() == this; });
        if (self != siblings.end()) {
            // This object is already being destroyed: give up ownership without deleting.
            static_cast<void>(self->release());
            siblings.erase(self);
            owner_->Notification(this);
        }
    }
}

void TComponent::DestroyComponents() {
    while (!owned_.empty()) {
        std::unique_ptr<TComponent> last = std::move(owned_.back());
        owned_.pop_back();
        last->owner_ = nullptr;
    }
}
