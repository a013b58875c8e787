// The floor for start-up with text: a plain Qt window of the program's size that shows the
// program's Korean texts in plain labels, so the fonts and the Hangul fallback load as they
// must for any window with Korean text, but no edit control exists.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Form1");
    window.setGeometry(225, 140, 706, 421);
    const struct {
        const char* text;
        QRect place;
    } labels[] = {
        {"111이나 앞에있는 새자리를 에디트 박스에 쓴뒤 클릭하면 메모컨퍼넌트에 카운트수와 정보를 "
         "나타냄",
         {0, 8, 585, 57}},
        {"로드", {584, 32, 105, 33}},
        {"클리어", {584, 88, 105, 33}},
        {"클릭", {144, 88, 73, 25}},
        {"111가나다0005", {0, 128, 697, 273}},
    };
    for (const auto& label : labels)
        (new QLabel(QString::fromUtf8(label.text), &window))->setGeometry(label.place);
    window.show();
    return app.exec();
}
