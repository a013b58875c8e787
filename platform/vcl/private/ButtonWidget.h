#pragma once

#include <QPushButton>

// A push button that Enter clicks as well as Space while it has the focus, and that is never
// a dialog's default button.
class ButtonWidget : public QPushButton {
public:
    explicit ButtonWidget(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
