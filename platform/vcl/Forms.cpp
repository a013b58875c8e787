#include "Forms.h"

#include "ApplicationTitle.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FormWindow.h"
#include "StdCtrls.h"
#include "VclPrivate.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Events the toolkit delivers outside our handlers can still throw; report them as the
// handlers' are, so that no exception crosses the event loop.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Application->ShowException(error);
        } catch (...) {
            Application->ShowException(Exception(u"Unknown error"));
        }
        return false;
    }
};

// The frame of a sizable window on the system the layout was designed for: the layout's
// Width and Height include it, the toolkit's sizes do not.
constexpr int DesignedFrameWidth = 8;
constexpr int DesignedFrameHeight = 34;

[[noreturn]] void LayoutFault(std::string_view source, int line, const std::string& what) {
    throw Exception(Utf8ToUnicode(std::string(source) + ", line " + std::to_string(line) + ": " +
                                  what));
}

TControl* NewControl(const std::string& className, TComponent* owner) {
    if (className == "TLabel")
        return new TLabel(owner);
    if (className == "TMemo")
        return new TMemo(owner);
    if (className == "TEdit")
        return new TEdit(owner);
    if (className == "TButton")
        return new TButton(owner);
    return nullptr;
}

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

} // namespace

static TApplication theApplication;
TApplication* Application = &theApplication;

QWidget* ParentWindowFor(TComponent* owner) {
    auto* form = dynamic_cast<TForm*>(owner);
    if (!form)
        throw Exception(u"a control must be owned by a form");
    return form->Handle().window;
}

// --- TForm

TForm::TForm(TComponent* owner) : TComponent(owner), handle_(std::make_unique<TFormHandle>()) {
    handle_->window = new FormWindow();
}

TForm::~TForm() {
    // The controls' widgets go first, then the window they sit in.
    DestroyComponents();
    delete handle_->window;
}

void TForm::Create() {
    const std::string resource = LayoutResource();
    QFile file(QString::fromStdString(resource));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Utf8ToUnicode("the layout " + resource + " is missing"));
    const QByteArray bytes = file.readAll();
    LoadLayout(ParseLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           resource),
               resource);
    // The object is complete now: run the creation handler before the window shows.
    Application->HandleEvent(OnCreate, this);
}

void TForm::LoadLayout(const Layout& layout, std::string_view source) {
    TPublisher published;
    Publish(published);
    if (layout.form.name != published.formName_ || layout.form.className != published.formClass_)
        LayoutFault(source, layout.form.line,
                    "the layout is for " + layout.form.name + ": " + layout.form.className +
                        ", not " + published.formName_ + ": " + published.formClass_);
    Name = layout.form.name;

    const THandlerLookup handlers = [&](const LayoutProperty& property) {
        if (property.value.kind != LayoutValue::Kind::Identifier)
            LayoutFault(source, property.line, property.name + " takes the name of a handler");
        const auto found = published.methods_.find(property.value.text);
        if (found == published.methods_.end())
            LayoutFault(source, property.line,
                        published.formClass_ + " has no handler " + property.value.text);
        return found->second;
    };

    for (const LayoutProperty& property : layout.form.properties)
        SetLayoutProperty(property, handlers);

    std::vector<TControl*> controls;
    std::set<std::string, std::less<>> created;
    for (const LayoutSection& section : layout.controls) {
        const auto field = published.fields_.find(section.name);
        if (field == published.fields_.end())
            LayoutFault(source, section.line,
                        published.formClass_ + " has no control field " + section.name);
        if (!created.insert(section.name).second)
            LayoutFault(source, section.line, section.name + " appears twice");
        TControl* control = NewControl(section.className, this);
        if (!control)
            LayoutFault(source, section.line, "unknown control class " + section.className);
        control->Name = section.name;
        if (!field->second(control))
            LayoutFault(source, section.line,
                        "the field " + section.name + " cannot hold a " + section.className);
        for (const LayoutProperty& property : section.properties) {
            try {
                control->SetLayoutProperty(property, handlers);
            } catch (const Exception& error) {
                LayoutFault(source, property.line, UnicodeToUtf8(error.Message()));
            }
        }
        controls.push_back(control);
    }
    for (const auto& [name, bind] : published.fields_)
        if (!created.contains(name))
            LayoutFault(source, layout.form.line, "the layout has no control " + name);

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

void TForm::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers) {
    FormWindow* window = handle_->window;
    const LayoutValue& value = property.value;
    const std::string& name = property.name;
    auto fault = [&](const std::string& what) {
        LayoutFault(LayoutResource(), property.line, Name + "." + name + " " + what);
    };
    auto integer = [&] {
        if (value.kind != LayoutValue::Kind::Integer)
            fault("takes an integer");
        return static_cast<int>(value.integer);
    };
    auto identifier = [&]() -> const std::string& {
        if (value.kind != LayoutValue::Kind::Identifier)
            fault("takes a name");
        return value.text;
    };

    if (name == "Left") {
        window->move(integer(), window->y());
    } else if (name == "Top") {
        window->move(window->x(), integer());
    } else if (name == "Width") {
        window->resize(std::max(1, integer() - DesignedFrameWidth), window->height());
    } else if (name == "Height") {
        window->resize(window->width(), std::max(1, integer() - DesignedFrameHeight));
    } else if (name == "Caption") {
        if (value.kind != LayoutValue::Kind::String)
            fault("takes a string");
        window->setWindowTitle(QString::fromUtf8(value.text));
    } else if (name == "Color") {
        if (identifier() != "clBtnFace")
            fault("takes clBtnFace");
        window->setBackgroundRole(QPalette::Button);
        window->setAutoFillBackground(true);
    } else if (name == "Font.Name") {
        if (value.kind != LayoutValue::Kind::String)
            fault("takes a string");
        // Fontconfig stands in a font of the same kind when this one is missing, and falls
        // back per character for scripts it lacks, Hangul among them.
        handle_->font.setFamily(QString::fromUtf8(value.text));
        handle_->font.setStyleHint(QFont::SansSerif);
    } else if (name == "Font.Height") {
        // Negative: the character height in pixels at the design resolution.
        const int height = integer();
        if (height >= 0)
            fault("takes a negative pixel height");
        handle_->font.setPixelSize(-height);
    } else if (name == "Font.Color") {
        if (identifier() != "clWindowText")
            fault("takes clWindowText");
    } else if (name == "Font.Charset") {
        if (identifier() != "DEFAULT_CHARSET")
            fault("takes DEFAULT_CHARSET");
    } else if (name == "PixelsPerInch") {
        handle_->pixelsPerInch = std::max(1, integer());
    } else if (name == "TextHeight") {
        handle_->textHeight = std::max(1, integer());
    } else if (name == "OldCreateOrder") {
        // The creation handler runs after construction either way here.
        if (identifier() != "False")
            fault("takes False");
    } else if (name == "OnCreate") {
        OnCreate = handlers(property);
    } else {
        LayoutFault(LayoutResource(), property.line, Name + " has no property " + name);
    }
}

UnicodeString TForm::Caption() const { return FromQString(handle_->window->windowTitle()); }

void TForm::Show() { handle_->window->show(); }

void TForm::Close() { handle_->window->close(); }

bool TForm::Visible() const { return handle_->window->isVisible(); }

// --- TApplication

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    if (!QApplication::instance()) {
        // The toolkit gets the program's name and nothing else of the command line.
        static int argc = 1;
        static char name[] = "codecount";
        static char* argv[] = {name, nullptr};
        new GuardedApplication(argc, argv);
        ownsToolkit_ = true;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    Title = Utf8ToUnicode(DefaultApplicationTitle(error ? "codecount" : executable.string()));
    QApplication::setApplicationDisplayName(QString());
    // Ties the windows to the installed desktop entry, for its icon and name on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.codecount.codecount"));
    // The icon is the program's resource; the layer's own tests run without it.
    const QString icon = QStringLiteral(":/icons/MAINICON.svg");
    if (QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));
    // Refuse an unusable code page setting now, before any text is read.
    ActiveCodePage();
}

void TApplication::Run() {
    if (mainForm_) {
        mainForm_->Handle().window->onClose = [this] { Terminate(); };
        mainForm_->Show();
        QApplication::exec();
    }
    DestroyComponents();
    mainForm_ = nullptr;
    if (ownsToolkit_) {
        delete QApplication::instance();
        ownsToolkit_ = false;
    }
}

void TApplication::Terminate() { QCoreApplication::quit(); }

void TApplication::ShowException(const std::exception& error) {
    // Without a toolkit there is no box to show; the caller has the message on stderr.
    if (!QApplication::instance())
        return;
    if (const auto* exception = dynamic_cast<const Exception*>(&error))
        ShowErrorBox(exception->Message());
    else
        ShowErrorBox(Utf8ToUnicode(error.what()));
}

void TApplication::HandleEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(u"Unknown error"));
    }
}
