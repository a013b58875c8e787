#include "private/MessageBox.h"

#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// Qt centres a dialog on its parent; ours stay centred on the screen, parent or not. The
// show event comes before the window is mapped, so the box never appears elsewhere first.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

void RunMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text) {
    ScreenCentredBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    // The button reads "OK" as designed, whatever language the toolkit's own texts are in.
    ok->setText(QStringLiteral("OK"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
