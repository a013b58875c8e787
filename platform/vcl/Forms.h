#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Layout.h"
#include "Strings.h"

#include <exception>
#include <map>
#include <string>
#include <string_view>

class TForm;
struct TFormHandle;

// What a form class publishes to its layout: its control fields and its handlers, by name.
// The layout's controls are created into these fields; its events are bound to these
// handlers. A name the layout uses but the form does not publish, or the other way round,
// fails the load.
class TPublisher {
public:
    // The form's own name and class, as its layout's first section must give them.
    void Form(const std::string& name, const std::string& className) {
        formName_ = name;
        formClass_ = className;
    }
    template <typename TControlClass> void Field(const std::string& name, TControlClass*& field) {
        fields_[name] = [&field](TControl* control) {
            auto* typed = dynamic_cast<TControlClass*>(control);
            field = typed;
            return typed != nullptr;
        };
    }
    template <typename TFormClass>
    void Method(const std::string& name, TFormClass* form, void (TFormClass::*method)(TObject*)) {
        methods_[name] = [form, method](TObject* sender) { (form->*method)(sender); };
    }

private:
    friend class TForm;
    std::string formName_;
    std::string formClass_;
    std::map<std::string, std::function<bool(TControl*)>, std::less<>> fields_;
    std::map<std::string, TNotifyEvent, std::less<>> methods_;
};

// A window built from its layout. A subclass names its layout resource and publishes its
// fields and handlers; Create() then loads the layout (controls, properties, the font and
// the scaling to the screen) and runs OnCreate once the object is complete, before the
// window shows. An exception from OnCreate goes to the error box and the window is still
// made; a fault in the layout itself is a fault of the program and is thrown.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void Create();

    UnicodeString Caption() const;
    void Show();
    void Close();
    bool Visible() const;

    TNotifyEvent OnCreate;

    TFormHandle& Handle() const noexcept { return *handle_; }

protected:
    // The resource path of the layout text, such as ":/ui/Unit1.layout".
    virtual std::string LayoutResource() const = 0;
    virtual void Publish(TPublisher& publisher) = 0;

private:
    void LoadLayout(const Layout& layout, std::string_view source);
    void SetLayoutProperty(const LayoutProperty& property, const THandlerLookup& handlers);

    std::unique_ptr<TFormHandle> handle_;
};

// The application: the toolkit's application object, the forms, the event loop and the
// error box for exceptions that escape a handler. The program reads no command line, and
// the toolkit is given none, so its own options cannot change what the program does.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Brings up the toolkit (or joins one already running, as a test does), sets the title
    // and the icon "MAINICON". Throws Exception when the code page setting is unusable.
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

    // Reports an exception in the error box; the program goes on afterwards.
    void ShowException(const std::exception& error);
    // Runs a handler, reporting what escapes it.
    void HandleEvent(const TNotifyEvent& handler, TObject* sender);

private:
    TForm* mainForm_ = nullptr;
    bool ownsToolkit_ = false;
};

extern TApplication* Application;
