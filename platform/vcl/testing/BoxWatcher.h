#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Closes every message box a test's code opens, as a user would with OK, and keeps what it
// showed. The boxes are the real ones: modal, each in its own nested event loop.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool okIsDefault = false;
    bool okIsEscape = false;
    bool applicationModal = false;
    QWidget* parent = nullptr; // the window the box is transient for
    QPoint offCentre;          // from the centre of its screen's available area
};

class BoxWatcher : public QObject {
public:
    BoxWatcher();
    QList<SeenBox> boxes;
    QStringList Texts() const;

private:
    void Poll();
    QTimer timer_;
};
