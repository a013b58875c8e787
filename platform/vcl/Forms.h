#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Layout.h"
#include "Properties.h"
#include "Strings.h"

#include <functional>
#include <map>
#include <memory>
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
// fields and handlers; Create() then loads the layout (controls from the class registry,
// their properties, the font and the scaling to the screen) and runs OnCreate once the
// object is complete, before the window shows. An exception from OnCreate goes to the error
// box and the window is still made; a fault in the layout itself is a fault of the program
// and is thrown.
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
    static const TPropertyTable& Properties();
    void LoadLayout(const Layout& layout, std::string_view source);

    std::unique_ptr<TFormHandle> handle_;
};
