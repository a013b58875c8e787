#pragma once

#include "Classes.h"
#include "Forms.h"
#include "Strings.h"

#include <exception>

// The application: the toolkit's application object, the forms, the event loop and the
// error box for exceptions that escape a handler. The program reads no command line, and
// the toolkit is given none, so its own options cannot change what the program does.
//
// It is one object for the program's whole run (Application). Its forms are released on
// the normal path, when Run returns; a process that the toolkit ends from inside the event
// loop (the display went away) leaves them to the system, as their widgets can no longer be
// destroyed safely then.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Brings up the toolkit (or joins one already running, as a test does), registers the
    // standard control classes, sets the title and the icon "MAINICON". Throws Exception when
    // the code page setting is unusable.
    void Initialize();

    // Creates and loads a form; the first one becomes the main form.
    template <typename TFormClass> void CreateForm(TFormClass*& reference) {
        auto* form = new TFormClass(this);
        reference = form;
        if (!mainForm_)
            mainForm_ = form;
        form->Create();
    }

    // Shows the main form and runs the event loop until the main form is closed; then
    // releases the forms and the toolkit.
    void Run();
    void Terminate();

    TForm* MainForm() const noexcept { return mainForm_; }
    // The executable's name by default: "codecount".
    UnicodeString Title;

    // Reports an exception in the error box; the program goes on afterwards. Handlers are
    // run through DispatchEvent (Classes.h), which reports here what escapes them.
    void ShowException(const std::exception& error);

protected:
    void Notification(TComponent* removed) override;

private:
    TForm* mainForm_ = nullptr;
    bool ownsToolkit_ = false;
};

extern TApplication* Application;

// The error box's text for a message: a full stop added when its last character sorts
// after ".".
UnicodeString ErrorBoxText(const UnicodeString& message);
