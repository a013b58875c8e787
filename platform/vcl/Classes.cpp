#include "Classes.h"

#include <algorithm>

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
