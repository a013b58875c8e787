#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The roots of the class library: objects, components that own other components and carry
// a name, and the event type of click and create handlers.
class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler; it is given the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Where an exception that escapes an event handler goes. The application points it at its
// error box when it starts; until then the exception is written to stderr. Either way it
// never crosses the toolkit's event loop.
extern void (*ApplicationHandleException)(const std::exception& error);

// Hands an exception to ApplicationHandleException; should that fail in turn (memory ran
// out), the exception is written to stderr. Never throws.
void ReportException(const std::exception& error) noexcept;
// The same for what is thrown that is no std::exception.
void ReportUnknownException() noexcept;
// Runs body; whatever escapes it is reported as above and goes no further: the layer's guard
// around every handler and event it runs.
template <typename Body> void RunReporting(Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
}

// Runs a handler (nothing when it is empty), reporting what escapes it.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

// A named object that owns the components created with it as their owner, and releases them
// when it goes: last created, first released.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    TComponent* Owner() const noexcept { return owner_; }

protected:
    // Releases the owned components now, before a subclass's own parts go.
    void DestroyComponents();
    // Called when an owned component is destroyed by someone other than its owner, so that
    // the owner forgets what it knew of it.
    virtual void Notification(TComponent* /*removed*/) {}

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> owned_;
};
