// The floor for start-up: a plain Qt window of the program's size with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Form1");
    window.setGeometry(225, 140, 706, 421);
    window.show();
    return app.exec();
}
