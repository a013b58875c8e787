#include "Forms.h"

#include "CodePage.h"
#include "ControlRegistry.h"
#include "Exceptions.h"
#include "private/FormWindow.h"
#include "private/Handles.h"

#include <QFile>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The frame of a sizable window on the system the layout was designed for: the layout's
// Width and Height include it, the toolkit's sizes do not.
constexpr int DesignedFrameWidth = 8;
constexpr int DesignedFrameHeight = 34;

// The factor for the controls' places and sizes: the measured text height over the designed
// one, as the layout asks, but never so much that a control would leave the client area,
// whose size stays as designed. A substituted font taller than the original would otherwise
// push the memo and the buttons out of the window.
double ControlScale(const std::vector<TControl*>& controls, int textHeight, int designedHeight,
                    QSize client) {
    if (textHeight == designedHeight)
        return 1.0;
    double scale = static_cast<double>(textHeight) / designedHeight;
    for (const TControl* control : controls) {
        const QRect designed = control->Handle().designed;
        const int right = designed.left() + designed.width();
        const int bottom = designed.top() + designed.height();
        if (right > 0 && scale * right > client.width())
            scale = std::max(1.0, static_cast<double>(client.width()) / right);
        if (bottom > 0 && scale * bottom > client.height())
            scale = std::max(1.0, static_cast<double>(client.height()) / bottom);
    }
    return scale;
}

// Tab order as designed; the first control in it has the focus when the window opens, and
// controls without a tab order take no focus from the keyboard.
void ApplyTabOrder(const std::vector<TControl*>& controls) {
    std::vector<TControl*> tabbing;
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(tabbing),
                 [](TControl* c) { return c->TabOrder >= 0; });
    std::stable_sort(tabbing.begin(), tabbing.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
    for (std::size_t i = 0; i + 1 < tabbing.size(); ++i)
        QWidget::setTabOrder(tabbing[i]->Handle().widget, tabbing[i + 1]->Handle().widget);
    for (TControl* control : controls)
        if (control->TabOrder < 0)
            control->Handle().widget->setFocusPolicy(Qt::NoFocus);
    if (!tabbing.empty())
        tabbing.front()->Handle().widget->setFocus(Qt::OtherFocusReason);
}

int MulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// The layout property of a section, with the line it stands on when it fails.
void Apply(TComponent& target, const TPropertyTable& table, const LayoutProperty& property,
           const THandlerLookup& handlers, std::string_view source) {
    try {
        ApplyLayoutProperty(target, table, property, handlers);
    } catch (const Exception& error) {
        ThrowLayoutError(source, property.line, UnicodeToUtf8(error.Message()));
    }
}

} // namespace

TForm::TForm(TComponent* owner) : TComponent(owner), handle_(std::make_unique<TFormHandle>()) {
    handle_->window = new FormWindow();
}

TForm::~TForm() {
    // The controls' widgets go first, then the window they sit in.
    DestroyComponents();
    delete handle_->window;
}

const TPropertyTable& TForm::Properties() {
    auto window = [](TForm& f) { return f.Handle().window; };
    static const auto table =
        TPropertyTableOf<TForm>()
            .Integer("Left", [=](TForm& f, int v) { window(f)->move(v, window(f)->y()); })
            .Integer("Top", [=](TForm& f, int v) { window(f)->move(window(f)->x(), v); })
            .Integer("Width",
                     [=](TForm& f, int v) {
                         window(f)->resize(std::max(1, v - DesignedFrameWidth),
                                           window(f)->height());
                     })
            .Integer("Height",
                     [=](TForm& f, int v) {
                         window(f)->resize(window(f)->width(),
                                           std::max(1, v - DesignedFrameHeight));
                     })
            .String("Caption",
                    [=](TForm& f, const std::string& v) {
                        window(f)->setWindowTitle(QString::fromUtf8(v));
                    })
            .Choice("Color", {"clBtnFace"},
                    [=](TForm& f, const std::string&) {
                        window(f)->setBackgroundRole(QPalette::Button);
                        window(f)->setAutoFillBackground(true);
                    })
            // Fontconfig stands in a font of the same kind when this one is missing, and
            // falls back per character for scripts it lacks, Hangul among them.
            .String("Font.Name",
                    [](TForm& f, const std::string& v) {
                        f.Handle().font.setFamily(QString::fromUtf8(v));
                        f.Handle().font.setStyleHint(QFont::SansSerif);
                    })
            // Negative: the character height in pixels at the design resolution.
            .Integer(
                "Font.Height", [](TForm& f, int v) { f.Handle().font.setPixelSize(-v); }, INT_MIN,
                -1, "a negative pixel height")
            .Choice("Font.Color", {"clWindowText"}, [](TForm&, const std::string&) {})
            .Choice("Font.Charset", {"DEFAULT_CHARSET"}, [](TForm&, const std::string&) {})
            .Integer("PixelsPerInch",
                     [](TForm& f, int v) { f.Handle().pixelsPerInch = std::max(1, v); })
            .Integer("TextHeight", [](TForm& f, int v) { f.Handle().textHeight = std::max(1, v); })
            // The creation handler runs after construction either way here.
            .Choice("OldCreateOrder", {"False"}, [](TForm&, const std::string&) {})
            .Event("OnCreate",
                   [](TForm& f, TNotifyEvent handler) { f.OnCreate = std::move(handler); });
    return table;
}

void TForm::Create() {
    const std::string resource = LayoutResource();
    QFile file(QString::fromStdString(resource));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Utf8ToUnicode("the layout " + resource + " is missing"));
    const QByteArray bytes = file.readAll();
    LoadLayout(
        ParseLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    resource),
        resource);
    // The object is complete now: run the creation handler before the window shows.
    DispatchEvent(OnCreate, this);
}

void TForm::LoadLayout(const Layout& layout, std::string_view source) {
    TPublisher published;
    Publish(published);
    if (layout.form.name != published.formName_ || layout.form.className != published.formClass_)
        ThrowLayoutError(source, layout.form.line,
                         "the layout is for " + layout.form.name + ": " + layout.form.className +
                             ", not " + published.formName_ + ": " + published.formClass_);
    Name = layout.form.name;

    const THandlerLookup handlers = [&](const std::string& name) {
        const auto found = published.methods_.find(name);
        if (found == published.methods_.end())
            throw Exception(Utf8ToUnicode(published.formClass_ + " has no handler " + name));
        return found->second;
    };

    for (const LayoutProperty& property : layout.form.properties)
        Apply(*this, Properties(), property, handlers, source);

    std::vector<TControl*> controls;
    std::set<std::string, std::less<>> created;
    for (const LayoutSection& section : layout.controls) {
        const auto field = published.fields_.find(section.name);
        if (field == published.fields_.end())
            ThrowLayoutError(source, section.line,
                             published.formClass_ + " has no control field " + section.name);
        if (!created.insert(section.name).second)
            ThrowLayoutError(source, section.line, section.name + " appears twice");
        const TControlFactory factory = FindControlClass(section.className);
        if (!factory)
            ThrowLayoutError(source, section.line, "unknown control class " + section.className);
        TControl* control = factory(this);
        control->Name = section.name;
        if (!field->second(control))
            ThrowLayoutError(source, section.line,
                             "the field " + section.name + " cannot hold a " + section.className);
        for (const LayoutProperty& property : section.properties)
            Apply(*control, control->Properties(), property, handlers, source);
        controls.push_back(control);
    }
    for (const auto& [name, bind] : published.fields_)
        if (!created.contains(name))
            ThrowLayoutError(source, layout.form.line, "the layout has no control " + name);

    // Scale to the screen: the font by its resolution, then the controls by how much taller
    // the text came out than the design's text height.
    FormWindow* window = handle_->window;
    QFont& font = handle_->font;
    const int screenDpi = window->logicalDpiY();
    if (font.pixelSize() > 0)
        font.setPixelSize(MulDiv(font.pixelSize(), screenDpi, handle_->pixelsPerInch));
    window->setFont(font);
    const int textHeight = QFontMetrics(font).height();
    const double scale = ControlScale(controls, textHeight, handle_->textHeight, window->size());
    for (TControl* control : controls) {
        const QRect designed = control->Handle().designed;
        auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
        control->SetBounds(scaled(designed.left()), scaled(designed.top()),
                           scaled(designed.width()), scaled(designed.height()));
        control->Loaded();
    }

    ApplyTabOrder(controls);
}

UnicodeString TForm::Caption() const {
    return FromQString(handle_->window->windowTitle());
}

void TForm::Show() {
    handle_->window->show();
}

void TForm::Close() {
    handle_->window->close();
}

bool TForm::Visible() const {
    return handle_->window->isVisible();
}
