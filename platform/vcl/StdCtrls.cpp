#include "StdCtrls.h"

#include "ButtonWidget.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "Forms.h"
#include "MemoWidget.h"
#include "TextFromFile.h"
#include "VclPrivate.h"

#include <QLabel>
#include <QLineEdit>

namespace {

template <typename Widget> Widget* WidgetOf(const TControl& control) {
    return static_cast<Widget*>(control.Handle().widget.data());
}

template <typename Widget> std::unique_ptr<TControlHandle> NewHandle(TComponent* owner) {
    return std::make_unique<TControlHandle>(new Widget(ParentWindowFor(owner)));
}

} // namespace

// --- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, NewHandle<QLabel>(owner)) {
    auto* label = WidgetOf<QLabel>(*this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

UnicodeString TLabel::Caption() const { return FromQString(WidgetOf<QLabel>(*this)->text()); }

void TLabel::SetCaption(const UnicodeString& caption) {
    WidgetOf<QLabel>(*this)->setText(ToQString(caption));
    FitToCaption();
}

void TLabel::FitToCaption() {
    if (AutoSize)
        WidgetOf<QLabel>(*this)->adjustSize();
}

void TLabel::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers) {
    if (property.name == "Caption")
        WidgetOf<QLabel>(*this)->setText(ToQString(Utf8ToUnicode(StringValue(property))));
    else if (property.name == "AutoSize")
        AutoSize = BooleanValue(property);
    else if (property.name == "WordWrap")
        WidgetOf<QLabel>(*this)->setWordWrap(BooleanValue(property));
    else
        TControl::SetLayoutProperty(property, handlers);
}

void TLabel::Loaded() { FitToCaption(); }

// --- TMemo and its lines

TMemo::TMemo(TComponent* owner)
    : TControl(owner, NewHandle<MemoWidget>(owner)), Lines(&lines_), lines_(*this) {}

TMemo::~TMemo() = default;

void TMemo::Clear() { WidgetOf<MemoWidget>(*this)->clear(); }

void TMemo::SetBounds(int left, int top, int width, int height) {
    WidgetOf<MemoWidget>(*this)->SetFinalGeometry(QRect(left, top, width, height));
}

void TMemo::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers) {
    auto* memo = WidgetOf<MemoWidget>(*this);
    if (property.name == "Lines") {
        memo->SetText(ToQString(Utf8ToUnicode(StringValue(property))));
    } else if (property.name == "WordWrap") {
        memo->setLineWrapMode(BooleanValue(property) ? QPlainTextEdit::WidgetWidth
                                                     : QPlainTextEdit::NoWrap);
    } else if (property.name == "ScrollBars") {
        const std::string& bars = IdentifierValue(property);
        const bool vertical = bars == "ssVertical" || bars == "ssBoth";
        const bool horizontal = bars == "ssHorizontal" || bars == "ssBoth";
        if (!vertical && !horizontal && bars != "ssNone")
            BadValue(property, "ssNone, ssVertical, ssHorizontal or ssBoth");
        memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    } else if (property.name == "ImeName") {
        ImeName = StringValue(property);
    } else {
        TControl::SetLayoutProperty(property, handlers);
    }
}

int TMemoStrings::Count() const { return WidgetOf<MemoWidget>(memo_)->RowCount(); }

void TMemoStrings::LoadFromFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const auto size = stream.Size();
    if (size > MemoCapacity)
        throw EInvalidOperation(u"Text exceeds memo capacity");
    // The file may grow between the size and the read: read one byte past the capacity so
    // that growth past it is still refused.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = stream.Read(bytes.data(), bytes.size());
    bytes.resize(got);
    char probe[4096];
    while (bytes.size() <= static_cast<std::size_t>(MemoCapacity)) {
        const std::size_t more = stream.Read(probe, sizeof probe);
        if (more == 0)
            break;
        bytes.append(probe, more);
    }
    if (bytes.size() > static_cast<std::size_t>(MemoCapacity))
        throw EInvalidOperation(u"Text exceeds memo capacity");
    WidgetOf<MemoWidget>(memo_)->SetText(ToQString(TextFromFileBytes(bytes)));
}

void TMemoStrings::Clear() { memo_.Clear(); }

AnsiString TMemoStrings::Text() const {
    return UnicodeToAnsi(WithCrLf(FromQString(WidgetOf<MemoWidget>(memo_)->toPlainText())));
}

void TMemoStrings::SetText(const AnsiString& text) {
    WidgetOf<MemoWidget>(memo_)->SetText(ToQString(TextFromFileBytes(text)));
}

// --- TEdit

TEdit::TEdit(TComponent* owner) : TControl(owner, NewHandle<QLineEdit>(owner)) {}

AnsiString TEdit::Text() const {
    return UnicodeToAnsi(FromQString(WidgetOf<QLineEdit>(*this)->text()));
}

void TEdit::SetText(const AnsiString& text) {
    WidgetOf<QLineEdit>(*this)->setText(ToQString(AnsiToUnicode(text)));
}

void TEdit::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers) {
    if (property.name == "Text")
        WidgetOf<QLineEdit>(*this)->setText(ToQString(Utf8ToUnicode(StringValue(property))));
    else if (property.name == "ImeName")
        ImeName = StringValue(property);
    else
        TControl::SetLayoutProperty(property, handlers);
}

void TEdit::Loaded() {
    // The edit box is as tall as its font needs, whatever the layout says.
    auto* edit = WidgetOf<QLineEdit>(*this);
    edit->resize(edit->width(), edit->sizeHint().height());
}

// --- TButton

TButton::TButton(TComponent* owner) : TControl(owner, NewHandle<ButtonWidget>(owner)) {
    QObject::connect(WidgetOf<ButtonWidget>(*this), &QPushButton::clicked, [this] {
        Application->HandleEvent(OnClick, this);
    });
}

UnicodeString TButton::Caption() const {
    return FromQString(WidgetOf<ButtonWidget>(*this)->text());
}

void TButton::SetCaption(const UnicodeString& caption) {
    WidgetOf<ButtonWidget>(*this)->setText(ToQString(caption));
}

void TButton::Click() { Application->HandleEvent(OnClick, this); }

void TButton::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers) {
    if (property.name == "Caption")
        SetCaption(Utf8ToUnicode(StringValue(property)));
    else if (property.name == "OnClick")
        OnClick = handlers(property);
    else
        TControl::SetLayoutProperty(property, handlers);
}
