/*
 * Polls every 5 ms for a visible, active modal message box, copies what it shows into boxes and
 * closes it. The timer goes on firing inside the nested event loop of the box, which lets the code
 * that opened it return. A watcher must therefore exist before the box opens.
 */
#include "BoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>

BoxWatcher::BoxWatcher() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxWatcher::Poll);
    timer_.start();
}

QStringList BoxWatcher::Texts() const {
    QStringList texts;
    for (const SeenBox& box : boxes)
        texts << box.text;
    return texts;
}

void BoxWatcher::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen.okIsDefault = ok && box->defaultButton() == ok;
    seen.okIsEscape = ok && box->escapeButton() == ok;
    seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
    seen.parent = box->parentWidget();
    seen.offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    // Kept before the click, which ends the box's event loop.
    boxes << seen;
    if (ok)
        ok->click();
    else
        box->reject();
}
