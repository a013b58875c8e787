/*
 * Runs the onClose callback once the base class has left a close event accepted.
 */
#include "private/FormWindow.h"

#include <QCloseEvent>

void FormWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClose)
        onClose();
}
