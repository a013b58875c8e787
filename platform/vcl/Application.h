#pragma once

#include "Classes.h"
#include "Forms.h"
#include "Strings.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

// The application: the toolkit's application object, the forms, the event loop and the
// error box for exceptions that escape a handler. The toolkit gets only the options the
// caller passes on to it (Qt's own, from the command line), never the program's.
//
// It is one object for the program's whole run (Application). Its forms are released on
// the normal path, when Run returns; a process that the toolkit ends from inside the event
// loop (the display went away) leaves them to the system, as their widgets can no longer be
// destroyed safely then.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Brings up the toolkit (or joins one already running, as a test does) with the given
    // options of its own, registers the standard control classes, sets the title and the icon
    // "MAINICON". Throws Exception when the code page setting is unusable.
    void Initialize(const std::vector<std::string>& toolkitOptions = {});

    // Creates and loads a form; the first one becomes the main form.
    template <typename TFormClass> void CreateForm(TFormClass*& reference) {
        auto* form = new TFormClass(this);
        reference = form;
        if (!mainForm_)
            mainForm_ = form;
        form->Create();
    }

    // Shows the main form and runs the event loop until the main form is closed; then
    // releases the forms and the toolkit, as Finalize does.
    void Run();
    void Terminate();
    // Releases the forms and the toolkit without running the event loop: for a run that
    // only needs the forms' start-up, such as counting from the command line.
    void Finalize();

    TForm* MainForm() const noexcept { return mainForm_; }
    // The executable's name by default: "codecount".
    UnicodeString Title;

    // Reports an exception that escaped a handler: to OnException when it is set, in the
    // error box otherwise. Handlers are run through DispatchEvent (Classes.h), which reports
    // here what escapes them; the program goes on afterwards.
    void HandleException(const std::exception& error);
    // Takes the place of the error box, for a run with no window to show it over.
    std::function<void(const std::exception&)> OnException;
    // The error box itself.
    void ShowException(const std::exception& error);
    // A modal box with the application's title and a single OK, over the main form once it
    // shows (before, at start-up, over nothing): the error box, or a plain message's.
    enum class Box { Message, Error };
    void ShowBox(Box kind, const UnicodeString& text);

protected:
    void Notification(TComponent* removed) override;

private:
    TForm* mainForm_ = nullptr;
    bool ownsToolkit_ = false;
    // The toolkit keeps argc and argv for its whole life.
    std::vector<std::string> toolkitArguments_;
    std::vector<char*> toolkitArgv_;
    int toolkitArgc_ = 0;
};

extern TApplication* Application;

// What an exception says: an Exception's message, "Out of memory" for std::bad_alloc, else
// what() read as UTF-8.
UnicodeString ExceptionMessage(const std::exception& error);

// The error box's text for a message: a full stop added when its last character sorts
// after ".".
UnicodeString ErrorBoxText(const UnicodeString& message);
