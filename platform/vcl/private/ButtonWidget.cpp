/*
 * Turns a fresh press of Return or Enter into an animated click and leaves other keys,
 * auto-repeated Enter included, to QPushButton.
 */
#include "private/ButtonWidget.h"

#include <QKeyEvent>

ButtonWidget::ButtonWidget(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setDefault(false);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
