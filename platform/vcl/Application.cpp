#include "Application.h"

#include "ApplicationTitle.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "StdCtrls.h"
#include "private/FormWindow.h"
#include "private/Handles.h"
#include "private/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <filesystem>
#include <new>

namespace {

// Events the toolkit delivers outside our handlers can still throw; report them as the
// handlers' are, so that no exception crosses the event loop.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        RunReporting([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

void ReportToApplication(const std::exception& error) {
    Application->HandleException(error);
}

// The toolkit's own texts (the edit controls' menus) in Korean, as the rest of the window is
// by design, whatever the user's locale. Without the catalogue (qt6-translations-l10n) they
// stay English.
void LoadKoreanToolkitTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// Gives the windows the program's icon once the first of them has painted: the icon (an SVG
// the toolkit renders at every size the window system asks for) is no part of the first
// picture, and costs the start-up several milliseconds.
class IconAfterFirstPaint : public QObject {
public:
    explicit IconAfterFirstPaint(QString icon)
        : QObject(QCoreApplication::instance()), icon_(std::move(icon)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(QIcon(icon_));
                deleteLater();
            });
        }
        return false;
    }

private:
    QString icon_;
};

} // namespace

// Deliberately created once and never destroyed by a static destructor: the toolkit may end
// the process with exit() from inside its event loop, after its own globals are gone, and
// the forms' widgets must not be destroyed then.
TApplication* Application = new TApplication;

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

void TApplication::Initialize(const std::vector<std::string>& toolkitOptions) {
    // Qt's ibus input context passes keys to ibus-daemon asynchronously and drops every key
    // whose call fails, so once the daemon dies nothing typed reaches a control. In ibus's
    // synchronous mode a failed call returns at once and the key goes to the control. The
    // user's own setting of the variable stands.
    if (!qEnvironmentVariableIsSet("IBUS_ENABLE_SYNC_MODE"))
        qputenv("IBUS_ENABLE_SYNC_MODE", "1");
    if (!QApplication::instance()) {
        // The toolkit gets the program's name and its own options, nothing else.
        toolkitArguments_ = {"codecount"};
        toolkitArguments_.insert(toolkitArguments_.end(), toolkitOptions.begin(),
                                 toolkitOptions.end());
        toolkitArgv_.clear();
        for (std::string& argument : toolkitArguments_)
            toolkitArgv_.push_back(argument.data());
        toolkitArgv_.push_back(nullptr);
        toolkitArgc_ = static_cast<int>(toolkitArguments_.size());
        new GuardedApplication(toolkitArgc_, toolkitArgv_.data());
        ownsToolkit_ = true;
    }
    LoadKoreanToolkitTexts();
    ApplicationHandleException = ReportToApplication;
    RegisterStandardControls();
    QApplication::setQuitOnLastWindowClosed(false);
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    Title = Utf8ToUnicode(DefaultApplicationTitle(error ? "codecount" : executable.string()));
    QApplication::setApplicationDisplayName(QString());
    // Ties the windows to the installed desktop entry, for its icon and name on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.codecount.codecount"));
    // The icon is the program's resource; the layer's own tests run without it.
    const QString icon = QStringLiteral(":/icons/MAINICON.svg");
    if (QFile::exists(icon) && QApplication::windowIcon().isNull())
        QCoreApplication::instance()->installEventFilter(new IconAfterFirstPaint(icon));
    // Refuse an unusable code page setting now, before any text is read.
    ActiveCodePage();
}

void TApplication::Run() {
    if (mainForm_) {
        mainForm_->Handle().window->onClose = [this] { Terminate(); };
        mainForm_->Show();
        QApplication::exec();
    }
    Finalize();
}

void TApplication::Finalize() {
    DestroyComponents();
    mainForm_ = nullptr;
    if (ownsToolkit_) {
        delete QApplication::instance();
        ownsToolkit_ = false;
    }
}

void TApplication::Terminate() {
    QCoreApplication::quit();
}

void TApplication::Notification(TComponent* removed) {
    if (removed == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::HandleException(const std::exception& error) {
    if (OnException)
        OnException(error);
    else
        ShowException(error);
}

void TApplication::ShowException(const std::exception& error) {
    // Without a toolkit there is no box to show; the caller has the message on stderr.
    if (!QApplication::instance())
        return;
    ShowBox(Box::Error, ErrorBoxText(ExceptionMessage(error)));
}

void TApplication::ShowBox(Box kind, const UnicodeString& text) {
    // Before the window shows (at start-up) the box has no parent.
    QWidget* parent = mainForm_ && mainForm_->Visible() ? mainForm_->Handle().window : nullptr;
    RunMessageBox(parent, kind == Box::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  ToQString(Title), ToQString(text));
}

UnicodeString ExceptionMessage(const std::exception& error) {
    if (const auto* exception = dynamic_cast<const Exception*>(&error))
        return exception->Message();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return u"Out of memory";
    return Utf8ToUnicode(error.what());
}

UnicodeString ErrorBoxText(const UnicodeString& message) {
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}
