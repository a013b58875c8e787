/*
 * Wraps Qt widgets as the layer's standard controls. Each control's constructor creates its widget
 * in the owning form's window and hands it to TControl; methods then get it back through WidgetOf,
 * and the text lives in the widget alone. Layout values arrive through the setters in the
 * Properties tables, decoded from UTF-8, while Loaded does the sizing those setters leave out.
 * Edit and memo text crosses to the program as AnsiString, converted on each call.
 */
#include "StdCtrls.h"

#include "CodePage.h"
#include "ControlRegistry.h"
#include "Exceptions.h"
#include "Forms.h"
#include "MemoAccessible.h"
#include "MemoTextFromFile.h"
#include "MemoView.h"
#include "TextFromFile.h"
#include "private/ButtonWidget.h"
#include "private/Handles.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The cast is unchecked: Widget must be the type, or a base of it, that the control's constructor
// gave to NewHandle. The result is null once Qt has destroyed the widget, because the handle holds
// a QPointer.
template <typename Widget> Widget* WidgetOf(const TControl& control) {
    return static_cast<Widget*>(control.Handle().widget.data());
}

// A control's widget goes into its owner's window, which must be a form.
template <typename Widget> std::unique_ptr<TControlHandle> NewHandle(TComponent* owner) {
    // A null owner fails the cast too, so it throws just as an owner of another class does.
    auto* form = dynamic_cast<TForm*>(owner);
    if (!form)
        throw Exception(u"a control must be owned by a form");
    return std::make_unique<TControlHandle>(new Widget(form->Handle().window));
}

QString FromLayout(const std::string& utf8) {
    return ToQString(Utf8ToUnicode(utf8));
}

} // namespace

void RegisterStandardControls() {
    RegisterControlClass<TLabel>("TLabel");
    RegisterControlClass<TMemo>("TMemo");
    RegisterControlClass<TEdit>("TEdit");
    RegisterControlClass<TButton>("TButton");
    // Screen readers reach the memo's text through its own accessibility interface.
    InstallMemoAccessibleFactory();
    // What the memo's own event handlers throw comes up in the error box, as a handler's does.
    SetMemoErrorHandler([](const std::exception& error) { ReportException(error); });
}

// --- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, NewHandle<QLabel>(owner)) {
    auto* label = WidgetOf<QLabel>(*this);
    // QLabel would otherwise guess at rich text, and a caption holding tags would not show as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    // QLabel centres text vertically by default; this keeps it at the top when the label is taller
    // than its text.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

UnicodeString TLabel::Caption() const {
    return FromQString(WidgetOf<QLabel>(*this)->text());
}

void TLabel::SetCaption(const UnicodeString& caption) {
    WidgetOf<QLabel>(*this)->setText(ToQString(caption));
    FitToCaption();
}

void TLabel::FitToCaption() {
    if (AutoSize)
        WidgetOf<QLabel>(*this)->adjustSize();
}

const TPropertyTable& TLabel::Properties() const {
    // Built on the first call and shared by all labels. The qualified call matters: a plain
    // Properties() is virtual and would re-enter this function while the table is still being
    // built.
    static const auto table =
        TPropertyTableOf<TLabel>(&TControl::Properties())
            .String("Caption",
                    [](TLabel& l, const std::string& v) {
                        // Bypasses SetCaption so that nothing is resized yet: AutoSize = False may
                        // follow Caption in the layout, and a label already fitted would have lost
                        // its designed size. Loaded fits it once instead.
                        WidgetOf<QLabel>(l)->setText(FromLayout(v));
                    })
            .Boolean("AutoSize", [](TLabel& l, bool v) { l.AutoSize = v; })
            .Boolean("WordWrap", [](TLabel& l, bool v) { WidgetOf<QLabel>(l)->setWordWrap(v); });
    return table;
}

void TLabel::Loaded() {
    FitToCaption();
}

// --- TMemo and its lines

TMemo::TMemo(TComponent* owner)
    : TControl(owner, NewHandle<MemoView>(owner)), Lines(&lines_), lines_(*this) {
    // The memo's menu reads in Korean, as the rest of the window does.
    MemoMenuTexts texts;
    // In Qt menu text the letter after & is the entry's access key, here U.
    texts.undo = QStringLiteral("실행 취소(&U)");
    texts.redo = QStringLiteral("다시 실행(&R)");
    texts.cut = QStringLiteral("잘라내기(&T)");
    texts.copy = QStringLiteral("복사(&C)");
    texts.paste = QStringLiteral("붙여넣기(&P)");
    texts.remove = QStringLiteral("삭제");
    texts.selectAll = QStringLiteral("모두 선택(&A)");
    WidgetOf<MemoView>(*this)->SetMenuTexts(std::move(texts));
}

TMemo::~TMemo() = default;

void TMemo::Clear() {
    WidgetOf<MemoView>(*this)->Clear();
}

void TMemo::SetBounds(int left, int top, int width, int height) {
    WidgetOf<MemoView>(*this)->SetFinalGeometry(QRect(left, top, width, height));
}

const TPropertyTable& TMemo::Properties() const {
    static const auto table =
        TPropertyTableOf<TMemo>(&TControl::Properties())
            .String("Lines",
                    [](TMemo& m, const std::string& v) {
                        WidgetOf<MemoView>(m)->SetText(FromLayout(v));
                    })
            .Boolean("WordWrap", [](TMemo& m, bool v) { WidgetOf<MemoView>(m)->SetWordWrap(v); })
            .Choice("ScrollBars", {"ssNone", "ssVertical", "ssHorizontal", "ssBoth"},
                    [](TMemo& m, const std::string& bars) {
                        // ssBoth sets both flags and ssNone neither; the choices listed above
                        // limit what can arrive here.
                        const bool vertical = bars == "ssVertical" || bars == "ssBoth";
                        const bool horizontal = bars == "ssHorizontal" || bars == "ssBoth";
                        WidgetOf<MemoView>(m)->SetScrollBars(vertical, horizontal);
                    })
            .String("ImeName", [](TMemo& m, const std::string& v) { m.ImeName = v; });
    return table;
}

int TMemoStrings::Count() const {
    return WidgetOf<MemoView>(memo_)->Editor().Model().MemoLineCount();
}

int TMemoStrings::CountUpTo(int limit) const {
    return WidgetOf<MemoView>(memo_)->Editor().Model().MemoLineCountUpTo(limit);
}

void TMemoStrings::LoadFromFile(const AnsiString& fileName) {
    // An empty result means the file is too large; other failures leave as exceptions. The memo is
    // touched only after the read has succeeded, so its old text survives either way.
    std::optional<MemoText> text = ReadMemoText(fileName, MemoCapacity, ActiveCodePage());
    if (!text)
        throw EInvalidOperation(u"Text exceeds memo capacity");
    WidgetOf<MemoView>(memo_)->SetText(std::move(*text));
}

void TMemoStrings::Clear() {
    memo_.Clear();
}

AnsiString TMemoStrings::Text() const {
    return UnicodeToAnsi(WithCrLf(WidgetOf<MemoView>(memo_)->Editor().Model().PlainText()));
}

void TMemoStrings::SetText(const AnsiString& text) {
    WidgetOf<MemoView>(memo_)->SetText(TextFromFileBytes(text));
}

// --- TEdit

TEdit::TEdit(TComponent* owner) : TControl(owner, NewHandle<QLineEdit>(owner)) {}

AnsiString TEdit::Text() const {
    return UnicodeToAnsi(FromQString(WidgetOf<QLineEdit>(*this)->text()));
}

void TEdit::SetText(const AnsiString& text) {
    WidgetOf<QLineEdit>(*this)->setText(ToQString(AnsiToUnicode(text)));
}

const TPropertyTable& TEdit::Properties() const {
    static const auto table =
        TPropertyTableOf<TEdit>(&TControl::Properties())
            .String("Text",
                    [](TEdit& e, const std::string& v) {
                        // Going through SetText would mean a detour by the ANSI code page, losing
                        // characters it lacks.
                        WidgetOf<QLineEdit>(e)->setText(FromLayout(v));
                    })
            .String("ImeName", [](TEdit& e, const std::string& v) { e.ImeName = v; });
    return table;
}

void TEdit::Loaded() {
    // The edit box is as tall as its font needs, whatever the layout says.
    auto* edit = WidgetOf<QLineEdit>(*this);
    // Only the height changes. Bounds applied after this would bring the designed height back.
    edit->resize(edit->width(), edit->sizeHint().height());
}

// --- TButton

TButton::TButton(TComponent* owner) : TControl(owner, NewHandle<ButtonWidget>(owner)) {
    // The lambda holds a bare pointer to the control; the connection ends when the control's
    // handle deletes the widget.
    QObject::connect(WidgetOf<ButtonWidget>(*this), &QPushButton::clicked, [this] { Click(); });
}

UnicodeString TButton::Caption() const {
    return FromQString(WidgetOf<ButtonWidget>(*this)->text());
}

void TButton::SetCaption(const UnicodeString& caption) {
    // QPushButton reads & as marking the access key, so a literal ampersand has to be written &&.
    // Unlike a label, the button keeps its size.
    WidgetOf<ButtonWidget>(*this)->setText(ToQString(caption));
}

void TButton::Click() {
    // OnClick is read at each click, so a handler assigned later takes effect at once.
    DispatchEvent(OnClick, this);
}

const TPropertyTable& TButton::Properties() const {
    static const auto table =
        TPropertyTableOf<TButton>(&TControl::Properties())
            .String("Caption",
                    [](TButton& b, const std::string& v) { b.SetCaption(Utf8ToUnicode(v)); })
            .Event("OnClick",
                   [](TButton& b, TNotifyEvent handler) { b.OnClick = std::move(handler); });
    return table;
}
