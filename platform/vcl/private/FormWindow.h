#pragma once

#include <QWidget>
#include <functional>

// A form's top-level window. Closing the main form's window ends the event loop.
class FormWindow : public QWidget {
public:
    FormWindow() = default;
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
