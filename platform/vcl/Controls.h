#pragma once

#include "Classes.h"
#include "Layout.h"

#include <functional>
#include <memory>

struct TControlHandle;

// Finds the handler a layout names for an event (OnClick = Button1Click); throws when the
// form publishes no handler of that name.
using THandlerLookup = std::function<TNotifyEvent(const LayoutProperty&)>;

// A control on a form: a place and size in the form's client area, a tab order, and the
// toolkit widget that shows it, which only the layer itself can reach (Handle()).
// Controls do not move or grow with their window.
class TControl : public TComponent {
public:
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    virtual void SetBounds(int left, int top, int width, int height);
    bool Visible() const;

    // -1: the control takes no focus from the Tab key.
    int TabOrder = -1;

    // Applies one property of the control's layout section; throws Exception for a property
    // the control does not have or a value of the wrong kind (the form adds where it stands).
    virtual void SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers);
    // Called once the layout is applied and the form has placed the control.
    virtual void Loaded() {}

    TControlHandle& Handle() const noexcept { return *handle_; }

protected:
    TControl(TComponent* owner, std::unique_ptr<TControlHandle> handle);
    [[noreturn]] void UnknownProperty(const LayoutProperty& property) const;
    [[noreturn]] void BadValue(const LayoutProperty& property, const char* expected) const;
    // The value as the kind expected, or BadValue.
    std::int64_t IntegerValue(const LayoutProperty& property) const;
    const std::string& StringValue(const LayoutProperty& property) const;
    bool BooleanValue(const LayoutProperty& property) const;
    const std::string& IdentifierValue(const LayoutProperty& property) const;

private:
    std::unique_ptr<TControlHandle> handle_;
};
