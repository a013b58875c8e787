/*
 * Drives the control layer through real forms: a test writes a layout to a temporary file, loads
 * it into a TTestForm and compares the layer's controls with the Qt widgets behind them. TTestForm
 * publishes its fields and handlers by name, which is how the layout's sections and events reach
 * them. GoodLayout is the shared baseline, and variants are made by replacing or appending text.
 * Memo row counts are checked against a separate reference count at the same font and width. Tests
 * that open message boxes need a BoxWatcher alive beforehand, because a box blocks its caller
 * until it is closed.
 */
#include "Application.h"
#include "BoxWatcher.h"
#include "CodePage.h"
#include "ControlRegistry.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Forms.h"
#include "MemoReference.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "StdCtrls.h"
#include "TestDrive.h"
#include "private/FormWindow.h"
#include "private/Handles.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <fstream>
#include <memory>

namespace {

// A form for the layer's own tests, loading whatever layout file it is given.
class TTestForm : public TForm {
public:
    // The control pointers start null and are handed to the loader by Publish, so a non-null
    // pointer after Create() shows that the layout supplied that control.
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    int clicks = 0;
    int creates = 0;
    bool throwOnClick = false;
    void FormCreate(TObject*) { ++creates; }
    // The count rises before the throw, so a test can tell that the handler ran even when it ended
    // in an exception.
    void Button1Click(TObject*) {
        ++clicks;
        if (throwOnClick)
            throw EInOutError(100);
    }

    // The path is stored after the TForm part is built, and a base constructor cannot reach the
    // overrides below. Loading therefore waits for the separate Create() call in LoadForm.
    TTestForm(std::string layoutPath) : TForm(nullptr), layoutPath_(std::move(layoutPath)) {}

protected:
    std::string LayoutResource() const override { return layoutPath_; }
    // These names must match the layout's section headers and event values exactly. The type of
    // each pointer matters too: a section whose class does not fit the field is refused, as the
    // "field of another class" row checks.
    void Publish(TPublisher& publisher) override {
        publisher.Form("Form1", "TTestForm");
        publisher.Field("Memo1", Memo1);
        publisher.Field("Edit1", Edit1);
        publisher.Field("Button1", Button1);
        publisher.Field("Label1", Label1);
        publisher.Method("FormCreate", this, &TTestForm::FormCreate);
        publisher.Method("Button1Click", this, &TTestForm::Button1Click);
    }

private:
    std::string layoutPath_;
};

// Tests vary this text with QByteArray::replace, which changes every occurrence and does nothing
// when the pattern is absent. Keep the replaced fragments unique and spelled as the tests have
// them, or a row will test something other than its name says.
const char* const GoodLayout = R"([Form1: TTestForm]
Width = 714
Height = 455
Caption = "Form1"
Font.Height = -11
Font.Name = "MS Sans Serif"
OnCreate = FormCreate
[Label1: TLabel]
Top = 8
Caption = "라벨"
[Memo1: TMemo]
Top = 128
Width = 697
Height = 273
Lines = "Memo1"
TabOrder = 0
[Edit1: TEdit]
Left = 8
Top = 88
Width = 129
Height = 21
Text = "0"
TabOrder = 1
[Button1: TButton]
Left = 584
Top = 32
Width = 105
Height = 33
Caption = "로드"
TabOrder = 2
OnClick = Button1Click
)";

// The rows Qt lays the memo's text out in, at the memo's font and row width.
int ReferenceRowsOf(MemoView* memo) {
    // Font and row width come from the memo's own breaker, so the comparison is about where rows
    // break and not about how the memo arrived at its width.
    const MemoRowBreaker& rows = memo->Editor().Model().Breaker();
    return Reference(memo->Editor().PlainText(), rows.Font(), rows.RowWidth()).count;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without the suffix then runs once for each row of it.
class VclTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Builds a form from layout text by way of a file. What Create() throws passes through to the
    // caller, with the half-loaded form freed by its unique_ptr; layoutFaultsFailLoudly relies on
    // that.
    std::unique_ptr<TTestForm> LoadForm(const QByteArray& layout) {
        // The counter gives each form its own file, form1.layout, form2.layout and so on, so a
        // later layout does not overwrite an earlier one.
        const QString path = dir_.filePath(QStringLiteral("form%1.layout").arg(++files_));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(layout);
        // Closing writes out the buffered bytes before the form opens the same path.
        file.close();
        auto form = std::make_unique<TTestForm>(path.toStdString());
        form->Create();
        return form;
    }
    int files_ = 0;

private slots:
    void layoutLoadsControlsAndRunsOnCreate() {
        auto form = LoadForm(GoodLayout);
        // The OnCreate handler has run exactly once by the time Create() returns.
        QCOMPARE(form->creates, 1);
        QVERIFY(form->Memo1 && form->Edit1 && form->Button1 && form->Label1);
        QCOMPARE(form->Memo1->Name, std::string("Memo1"));
        QCOMPARE(form->Caption(), u"Form1");
        QCOMPARE(form->Button1->Caption(), u"로드");
        QCOMPARE(form->Edit1->Text(), "0");
        QCOMPARE(form->Memo1->Lines->Text(), "Memo1");
        // Loading leaves the form hidden; tests that need a window on screen call Show()
        // themselves.
        QVERIFY(!form->Visible());
    }

    void controlsScaleWithTheTextHeightButStayInTheWindow() {
        // Twice the designed font: the text comes out about twice as tall as designed.
        auto form =
            LoadForm(QByteArray(GoodLayout).replace("Font.Height = -11", "Font.Height = -22"));
        QWidget* window = form->Handle().window;
        const int textHeight = QFontMetrics(window->font()).height();
        QVERIFY(textHeight > 13);
        for (TControl* control : std::initializer_list<TControl*>{form->Memo1, form->Button1}) {
            QVERIFY(control->Left() + control->Width() <= window->width());
            QVERIFY(control->Top() + control->Height() <= window->height());
        }
        // The window's size stays as designed: 714 x 455 outside.
        QCOMPARE(window->size(), QSize(714 - 8, 455 - 34));
        // The memo grows until it meets the window's edge; the buttons move with it.
        QVERIFY(form->Memo1->Width() > 697);
        // The button's left edge must grow by the same factor as the memo's width. If the memo
        // ended up 706 wide, for example, the button would start at 584 * 706 / 697 = 591.5,
        // rounded to 592.
        QCOMPARE(form->Button1->Left(), qRound(584.0 * form->Memo1->Width() / 697));
    }

    // Each row breaks one thing in the good layout and names a fragment of the error it must
    // cause.
    void layoutFaultsFailLoudly_data() {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("message");
        const QByteArray good(GoodLayout);
        QTest::newRow("unknown handler")
            << QByteArray(good).replace("OnClick = Button1Click", "OnClick = Button9Click")
            << "TTestForm has no handler Button9Click";
        QTest::newRow("unknown control") << good + "[Memo2: TMemo]\n"
                                         << "TTestForm has no control field Memo2";
        QTest::newRow("unknown class")
            << QByteArray(good).replace("[Edit1: TEdit]", "[Edit1: TComboBox]")
            << "unknown control class TComboBox";
        // TButton is a known class here, so the fault lies in the published Edit1 pointer being a
        // TEdit.
        QTest::newRow("field of another class")
            << QByteArray(good).replace("[Edit1: TEdit]", "[Edit1: TButton]")
            << "the field Edit1 cannot hold a TButton";
        QTest::newRow("unknown property")
            << QByteArray(good).replace("Text = \"0\"", "Txet = \"0\"")
            << "Edit1 has no property Txet";
        QTest::newRow("value of the wrong kind")
            << QByteArray(good).replace("Left = 8", "Left = \"8\"")
            << "Edit1.Left takes an integer";
        // With the header gone, the label's Top = 8 falls into the Form1 section above it. The
        // label's Caption is removed as well, since Form1 already has one.
        QTest::newRow("control missing") << QByteArray(good)
                                                .replace("[Label1: TLabel]", "# no label\n")
                                                .replace("Caption = \"라벨\"\n", "")
                                         << "the layout has no control Label1";
        QTest::newRow("another form")
            << QByteArray(good).replace("[Form1: TTestForm]", "[Form2: TTestForm]")
            << "the layout is for Form2: TTestForm, not Form1: TTestForm";
        QTest::newRow("control twice") << good + "[Memo1: TMemo]\n"
                                       << "Memo1 appears twice";
        QTest::newRow("malformed line") << good + "Left 5\n"
                                        << "a property is written Name = value";
        QTest::newRow("unknown form property")
            << QByteArray(good).replace("Caption = \"Form1\"", "Capton = \"Form1\"")
            << "Form1 has no property Capton";
        // The property itself is known to the form; only its value is refused.
        QTest::newRow("wrong colour")
            << QByteArray(good).replace("Width = 714", "Width = 714\nColor = clRed")
            << "Form1.Color takes clBtnFace";
        QTest::newRow("positive font height")
            << QByteArray(good).replace("Font.Height = -11", "Font.Height = 11")
            << "Form1.Font.Height takes a negative pixel height";
        // A handler is written as a bare name, so the quoted form is an error even though
        // FormCreate exists.
        QTest::newRow("OnCreate that is a string")
            << QByteArray(good).replace("OnCreate = FormCreate", "OnCreate = \"FormCreate\"")
            << "Form1.OnCreate takes the name of a handler";
        QTest::newRow("memo scroll bars of no kind")
            << QByteArray(good).replace("Lines = \"Memo1\"",
                                        "Lines = \"Memo1\"\nScrollBars = ssDiagonal")
            << "Memo1.ScrollBars takes ssNone, ssVertical, ssHorizontal or ssBoth";
        QTest::newRow("boolean of no kind")
            << QByteArray(good).replace("Caption = \"라벨\"", "Caption = \"라벨\"\nAutoSize = Yes")
            << "Label1.AutoSize takes True or False";
    }
    void layoutFaultsFailLoudly() {
        QFETCH(QByteArray, layout);
        QFETCH(QString, message);
        try {
            LoadForm(layout);
            // Reached only if nothing was thrown, so a layout that loads in spite of its fault
            // fails the row.
            QFAIL("the layout loaded");
        } catch (const Exception& error) {
            const QString text = ToQString(error.Message());
            QVERIFY2(text.contains(message), qPrintable(text));
            // Every fault must also say which line it concerns, including those about a control
            // that is absent altogether.
            QVERIFY2(text.contains(", line "), qPrintable(text));
        }
    }

    // The loader knows classes only through the registry: a class registered under a new
    // name loads with no change to the loader, and its properties come with it.
    void layoutClassesComeFromTheRegistry() {
        // The new name stands for TLabel, so the object still fits the published Label1 pointer.
        // The test does not take the name out again, so a later test must not expect TStaticText
        // to be unknown.
        RegisterControlClass<TLabel>("TStaticText");
        auto form =
            LoadForm(QByteArray(GoodLayout).replace("[Label1: TLabel]", "[Label1: TStaticText]"));
        QCOMPARE(form->Label1->Caption(), u"라벨");
        QVERIFY(!FindControlClass("TNoSuchClass"));
    }

    // The rows fit one rule: a full stop is added when the last character sorts after '.' (0x2E).
    // The slash is 0x2F and gets one, while the quotation mark (0x22) and closing bracket (0x29)
    // do not. An empty message has no last character and stays empty.
    void errorBoxAddsAFullStopAfterLettersAndDigits_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File access denied"
                                << "File access denied.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("quotation mark") << "Cannot open \"x\""
                                        << "Cannot open \"x\"";
        QTest::newRow("closing bracket") << "(x)"
                                         << "(x)";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("Hangul") << "오류"
                                << "오류.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxAddsAFullStopAfterLettersAndDigits() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ToQString(ErrorBoxText(FromQString(message))), shown);
    }

    void boxesLookAsSpecified() {
        // The watcher must exist before the first box opens: ShowMessage and ShowErrorBox return
        // only once their box is closed, and nobody else is there to close it.
        BoxWatcher watcher;
        ShowMessage(u"3개가 검색되었습니다.");
        ShowErrorBox(u"Read beyond end of file");
        // A failed QCOMPARE leaves the test, so the indexing below runs only when both boxes were
        // seen.
        QCOMPARE(watcher.boxes.size(), 2);
        const SeenBox& message = watcher.boxes[0];
        QCOMPARE(message.text, QString("3개가 검색되었습니다."));
        QCOMPARE(message.title, ToQString(Application->Title));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
        QCOMPARE(message.buttons, QStringList{"OK"});
        QVERIFY(message.okIsDefault && message.okIsEscape && message.applicationModal);
        const SeenBox& error = watcher.boxes[1];
        // The message was passed without its full stop; the error box added it.
        QCOMPARE(error.text, QString("Read beyond end of file."));
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.buttons, QStringList{"OK"});
        QCOMPARE(error.title, message.title);
    }

    void handlerExceptionsGoToTheErrorBox() {
        auto form = LoadForm(GoodLayout);
        form->throwOnClick = true;
        BoxWatcher watcher;
        // The handler is reached by two routes, a direct call and a mouse event through Qt. On
        // both, the exception has to be caught inside the layer, or it would leave this test
        // instead of opening a box.
        form->Button1->Click();
        QTest::mouseClick(form->Button1->Handle().widget, Qt::LeftButton);
        QCOMPARE(form->clicks, 2);
        QCOMPARE(watcher.Texts(),
                 QStringList({"Read beyond end of file.", "Read beyond end of file."}));
    }

    void buttonsClickOnEnterAndSpaceButNotEscape() {
        auto form = LoadForm(GoodLayout);
        auto* button = static_cast<QPushButton*>(form->Button1->Handle().widget.data());
        // A default or auto-default button could be pressed by Return from elsewhere in a dialog;
        // this one must react only when it has the focus itself.
        QVERIFY(!button->isDefault() && !button->autoDefault());
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle().window));
        button->setFocus();
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_COMPARE(clicked.count(), 1);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(clicked.count(), 2);
        QTest::keyClick(button, Qt::Key_Escape);
        // Return typed in the edit must not reach the button either.
        QTest::keyClick(form->Edit1->Handle().widget, Qt::Key_Return);
        // An expected click can be waited for, but an absent one cannot, so the loop runs for 50
        // ms to let a stray click arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(form->clicks, 2);
    }

    void tabOrderAndFirstFocusFollowTheLayout() {
        auto form = LoadForm(GoodLayout);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle().window));
        // Qt reports a focus widget only for an active window, and activation may take a while,
        // hence the retrying comparison that follows.
        QApplication::setActiveWindow(form->Handle().window);
        QTRY_COMPARE(QApplication::focusWidget(), form->Memo1->Handle().widget.data());
        // The layout's TabOrder values give the path: Memo1 is 0, Edit1 is 1 and Button1 is 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Edit1->Handle().widget.data());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Button1->Handle().widget.data());
        QCOMPARE(form->Label1->Handle().widget->focusPolicy(), Qt::NoFocus);
    }

    void editTextIsBytesInTheCodePage() {
        auto form = LoadForm(GoodLayout);
        auto* edit = static_cast<QLineEdit*>(form->Edit1->Handle().widget.data());
        edit->setText(QStringLiteral("가1"));
        // The literal is split because a hex escape takes in every hex digit after it, so "\xA11"
        // would be read as one escape rather than a byte and the digit 1.
        QCOMPARE(form->Edit1->Text(), "\xB0\xA1"
                                      "1");
        // Code page 65001 is UTF-8. The edit's content is unchanged, so the different bytes show
        // that the code page is looked up when the text is read, not when it is set.
        ScopedEnv utf8("CODECOUNT_CODEPAGE", "65001");
        QCOMPARE(form->Edit1->Text(), "\xEA\xB0\x80"
                                      "1");
    }

    void memoRowsMatchWhatQtDisplays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: whatever Qt lays out
        // 1500 characters, far wider than the memo, with spaces to break at.
        const QString wide = QString("word ").repeated(300);
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one line") << "Memo1" << 1;
        QTest::newRow("final break does not count") << "a\nb\n" << 2;
        QTest::newRow("no final break") << "a\nb" << 2;
        // Three breaks make four lines, the last of them empty and not counted.
        QTest::newRow("only breaks") << "\n\n\n" << 3;
        QTest::newRow("a paragraph separator") << QString("a") + QChar(0x2029) + "b" << 2;
        QTest::newRow("a lone CR") << "a\rb\n" << 2;
        // Exactly as many rows as the bound passed to CountUpTo(10001) in the test.
        QTest::newRow("10001 short lines") << QString("111abcdefghij\n").repeated(10001) << 10001;
        // At least 9990 + 1 + 1 + 20 = 10012 rows even before the two long lines wrap, so the
        // bounded count has to stop at 10001 while the full count goes on.
        QTest::newRow("more than 10001 rows")
            << (QString("111abcdefghij\n").repeated(9990) + wide + "\n" +
                QString("가나다라마바사 ").repeated(40) + "\n" + QString("x\n").repeated(20))
            << -1;
        QTest::newRow("a 1500-character line") << QString("x").repeated(1500) << -1;
        QTest::newRow("wrapping words") << wide + "\nshort\n" + wide << -1;
        QTest::newRow("wrapping Hangul") << QString("가나다라마바사 ").repeated(120) << -1;
        QTest::newRow("tabs") << QString("\tab").repeated(200) << -1;
        QString edge;
        // Lengths rise one character at a time, in wide letters and in a mix of wide and narrow
        // ones, so that some lines just fit and others just fail to. A wrong shortcut for lines
        // that seem to fit would show up here.
        for (int length = 40; length <= 150; ++length)
            edge +=
                QString("m").repeated(length) + "\n" + QString("Wi").repeated(length / 2) + "\n";
        QTest::newRow("lines around the memo's width") << edge << -1;
    }
    void memoRowsMatchWhatQtDisplays() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        auto form = LoadForm(GoodLayout);
        auto* memo = static_cast<MemoView*>(form->Memo1->Handle().widget.data());
        // The text goes straight to the view, so its line breaks are normalised here first.
        memo->SetText(Normalised(text));
        // Before the window shows, as in FormCreate.
        const int hidden = form->Memo1->Lines->Count();
        // Guards the comparison below, which takes its width from the memo: both counts could
        // agree at a wrong, narrow width if the hidden memo had not been sized yet.
        QVERIFY(memo->Editor().Model().Breaker().RowWidth() > 600);
        QCOMPARE(hidden, ReferenceRowsOf(memo));
        // A bound above the real count must not change the result.
        QCOMPARE(form->Memo1->Lines->CountUpTo(hidden + 1), hidden);
        // A bounded count: the full one, up to its bound, on either side of the rows there are.
        QCOMPARE(form->Memo1->Lines->CountUpTo(10001), std::min(hidden, 10001));
        // The smallest useful bound: 1 for a memo with text, 0 for the empty one.
        QCOMPARE(form->Memo1->Lines->CountUpTo(1), std::min(hidden, 1));
        // Without wrapping there are at most as many rows as breaks plus one, so a larger count
        // proves that a line was split.
        if (expected >= 0)
            QCOMPARE(hidden, expected);
        else
            QVERIFY2(hidden > text.count('\n') + 1, "the long lines wrap");
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle().window));
        QCOMPARE(form->Memo1->Lines->Count(), ReferenceRowsOf(memo));
        // Showing the window must not alter the count taken while it was hidden.
        QCOMPARE(form->Memo1->Lines->Count(), hidden);
    }

    // The memo's layout options: unwrapped rows as wide as their text, scrolled sideways to
    // the caret; scroll bars that follow the view.
    void memoWrapAndScrollBars_data() {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        // Empty properties add just a blank line to the layout, so this row tests the defaults.
        QTest::newRow("as the program has it") << QByteArray() << true << false << false;
        QTest::newRow("no word wrap") << QByteArray("WordWrap = False") << false << false << false;
        QTest::newRow("ssNone") << QByteArray("ScrollBars = ssNone") << true << false << false;
        QTest::newRow("ssVertical")
            << QByteArray("ScrollBars = ssVertical") << true << true << false;
        QTest::newRow("ssHorizontal, no word wrap")
            << QByteArray("WordWrap = False\nScrollBars = ssHorizontal") << false << false << true;
        QTest::newRow("ssBoth, no word wrap")
            << QByteArray("WordWrap = False\nScrollBars = ssBoth") << false << true << true;
    }
    void memoWrapAndScrollBars() {
        QFETCH(QByteArray, properties);
        QFETCH(bool, wraps);
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        // The extra properties go right after Lines, which keeps them inside the Memo1 section.
        auto form = LoadForm(QByteArray(GoodLayout)
                                 .replace("Lines = \"Memo1\"", "Lines = \"Memo1\"\n" + properties));
        auto* memo = static_cast<MemoView*>(form->Memo1->Handle().widget.data());
        // 300 characters, wider than the memo, so each of the 100 lines below takes several rows
        // when wrapping and exactly one when not.
        const QString line = QString("word ").repeated(60);
        memo->SetText((line + "\n").repeated(100));
        QCOMPARE(form->Memo1->Lines->Count() > 100, wraps);
        QCOMPARE(form->Memo1->Lines->Count(), wraps ? ReferenceRowsOf(memo) : 100);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle().window));
        // Slot 0 is the vertical bar and slot 1 the horizontal; a slot left null means the memo
        // has no such bar.
        QScrollBar* bars[2] = {nullptr, nullptr};
        for (QScrollBar* bar : memo->findChildren<QScrollBar*>())
            bars[bar->orientation() == Qt::Vertical ? 0 : 1] = bar;
        QCOMPARE(bars[0] != nullptr, vertical);
        QCOMPARE(bars[1] != nullptr, horizontal);
        // The text area leaves the bars their room.
        const QRect frame = memo->contentsRect();
        // The width check applies only to wrapped text, as unwrapped rows are not held to the
        // memo's width.
        if (bars[0])
            QVERIFY(memo->Editor().Model().Breaker().RowWidth() <=
                        frame.width() - bars[0]->width() - 8 ||
                    !wraps);

        memo->setFocus();
        // End moves the caret to the end of its row. Unwrapped, that lies beyond the right edge,
        // so the view has to scroll sideways to keep the caret inside the frame.
        QTest::keyClick(memo, Qt::Key_End);
        const QRect caret = memo->CharacterRect(memo->Editor().Cursor());
        QVERIFY2(frame.contains(caret.topLeft()), "the caret stays in view");
        if (bars[1])
            QTRY_VERIFY(bars[1]->value() > 0 && bars[1]->maximum() >= bars[1]->value());
        // Ctrl+End goes to the end of the text, which must bring the vertical bar to its maximum.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        if (bars[0]) {
            QVERIFY(bars[0]->maximum() > 0);
            QCOMPARE(bars[0]->value(), bars[0]->maximum());
            // Moving the bar moves the view.
            bars[0]->setValue(0);
            QCOMPARE(memo->Editor().Viewport().TopRowNumber(), 0);
        }
    }

    void memoRowsFollowEdits() {
        auto form = LoadForm(GoodLayout);
        QCOMPARE(form->Memo1->Lines->Count(), 1);
        auto* memo = static_cast<MemoView*>(form->Memo1->Handle().widget.data());
        // The caret is moved to the end first, so that the typed lines follow "Memo1".
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "second");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "third");
        // Lines are joined with CRLF in Text(), and with no break after the last one there is none
        // at the end.
        QCOMPARE(form->Memo1->Lines->Text(), "Memo1\r\nsecond\r\nthird");
        QCOMPARE(form->Memo1->Lines->Count(), 3);
        form->Memo1->Clear();
        QCOMPARE(form->Memo1->Lines->Count(), 0);
    }

    void memoLoadsFilesAndKeepsItsTextOnFailure() {
        TestDrive drive;
        auto form = LoadForm(GoodLayout);
        TMemoStrings& lines = *form->Memo1->Lines;
        drive.Write("test2.txt", "111\r\n\xB0\xA1\r222\n\0tail");
        lines.LoadFromFile("C:\\test2.txt");
        // CRLF, a lone CR and a lone LF all come out as CRLF, and nothing from the NUL onwards is
        // part of the text.
        QCOMPARE(lines.Text(), "111\r\n\xB0\xA1\r\n222\r\n");
        QCOMPARE(lines.Count(), 3);

        std::filesystem::remove(drive.Folder() / "test2.txt");
        try {
            lines.LoadFromFile("C:\\test2.txt");
            QFAIL("a missing file loaded");
        } catch (const EFOpenError& error) {
            // The message names the path as the caller gave it, drive letter included, not the
            // folder that stands in for the drive.
            QCOMPARE(QString(error.what()),
                     QString("Cannot open file \"C:\\test2.txt\". No such file or directory"));
        }
        QCOMPARE(lines.Count(), 3);

        // A sparse file past the capacity is refused before anything is read.
        { std::ofstream big(drive.Folder() / "test2.txt", std::ios::binary); }
        // The block above closes its stream first, leaving an empty file to be resized. One byte
        // over the capacity is refused, and exactly the capacity, tried further down, still loads.
        std::filesystem::resize_file(drive.Folder() / "test2.txt", MemoCapacity + 1);
        QVERIFY_THROWS_EXCEPTION(EInvalidOperation, lines.LoadFromFile("C:\\test2.txt"));
        QCOMPARE(lines.Text(), "111\r\n\xB0\xA1\r\n222\r\n");
        std::filesystem::resize_file(drive.Folder() / "test2.txt", MemoCapacity);
        lines.LoadFromFile("C:\\test2.txt");
        // All NUL bytes: the text ends before it begins.
        QCOMPARE(lines.Count(), 0);
    }
};

// The macro initialises Application before it constructs the test object. The .moc include has to
// follow the class, because a Q_OBJECT class defined in a source file needs its generated code
// compiled there.
CODECOUNT_QTEST_MAIN(VclTest)
#include "vcl_test.moc"
