/*
 * Reads a control's place, size and visibility from its toolkit widget, and defines the layout
 * properties all controls share. Loading a layout changes only the designed rectangle in the
 * handle; the widget itself moves when the form later calls SetBounds with the scaled values.
 */
#include "Controls.h"

#include "private/Handles.h"

TControl::TControl(TComponent* owner, std::unique_ptr<TControlHandle> handle)
    : TComponent(owner), handle_(std::move(handle)) {}

TControl::~TControl() = default;

int TControl::Left() const {
    return handle_->widget->x();
}
int TControl::Top() const {
    return handle_->widget->y();
}
int TControl::Width() const {
    return handle_->widget->width();
}
int TControl::Height() const {
    return handle_->widget->height();
}
// False also while the form's window is hidden, since a widget shows only with its parents.
bool TControl::Visible() const {
    return handle_->widget->isVisible();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    handle_->widget->setGeometry(left, top, width, height);
}

// Built once and shared, so the setters get the control as an argument. Moving keeps the size and
// resizing keeps the corner, so the four may come in any order.
const TPropertyTable& TControl::Properties() const {
    // The place and size as designed; the form scales them once the layout is applied.
    static const auto table =
        TPropertyTableOf<TControl>()
            .Integer("Left", [](TControl& c, int v) { c.Handle().designed.moveLeft(v); })
            .Integer("Top", [](TControl& c, int v) { c.Handle().designed.moveTop(v); })
            .Integer("Width", [](TControl& c, int v) { c.Handle().designed.setWidth(v); })
            .Integer("Height", [](TControl& c, int v) { c.Handle().designed.setHeight(v); })
            .Integer("TabOrder", [](TControl& c, int v) { c.TabOrder = v; })
            // What a screen reader announces, for controls whose caption does not say it.
            .String("AccessibleName",
                    [](TControl& c, const std::string& v) {
                        c.Handle().widget->setAccessibleName(QString::fromUtf8(v));
                    })
            .String("AccessibleDescription", [](TControl& c, const std::string& v) {
                c.Handle().widget->setAccessibleDescription(QString::fromUtf8(v));
            });
    return table;
}
