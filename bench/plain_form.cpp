// A second floor for start-up: the same window written with plain Qt widgets and no layer,
// its memo filled from $CODECOUNT_DRIVE_C/test2.txt with QPlainTextEdit::setPlainText.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

// Builds the form on the stack and fills the memo before show(), so reading and decoding the file
// count towards the first paint. The window is declared before its children, so they are destroyed
// first and it never deletes a stack object.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    // startup_timer finds the window by this exact title.
    window.setWindowTitle("Form1");
    window.setGeometry(225, 140, 706, 421);
    QLabel label(QString::fromUtf8("111이나 앞에있는 새자리를 에디트 박스에 쓴뒤 클릭하면 "
                                   "메모컨퍼넌트에 카운트수와 정보를 나타냄"),
                 &window);
    label.move(0, 8);
    QPlainTextEdit memo(&window);
    memo.setGeometry(0, 128, 697, 273);
    QFile file(qEnvironmentVariable("CODECOUNT_DRIVE_C") + "/test2.txt");
    // If the file cannot be opened, the memo stays empty and the window still shows.
    if (file.open(QIODevice::ReadOnly))
        memo.setPlainText(QString::fromLocal8Bit(file.readAll()));
    QLineEdit edit("0", &window);
    edit.setGeometry(8, 88, 129, 21);
    QPushButton load(QString::fromUtf8("로드"), &window),
        clear(QString::fromUtf8("클리어"), &window), click(QString::fromUtf8("클릭"), &window);
    load.setGeometry(584, 32, 105, 33);
    clear.setGeometry(584, 88, 105, 33);
    click.setGeometry(144, 88, 73, 25);
    window.show();
    return app.exec();
}
