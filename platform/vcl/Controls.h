#pragma once

#include "Classes.h"
#include "Properties.h"

#include <memory>

struct TControlHandle;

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

    // The layout properties of the control's class, its bases' included: a subclass that
    // adds properties returns its own table, based on its base class's.
    virtual const TPropertyTable& Properties() const;
    // Called once the layout is applied and the form has placed the control.
    virtual void Loaded() {}

    TControlHandle& Handle() const noexcept { return *handle_; }

protected:
    TControl(TComponent* owner, std::unique_ptr<TControlHandle> handle);

private:
    std::unique_ptr<TControlHandle> handle_;
};
