#pragma once

#include <string>
#include <string_view>

class TComponent;
class TControl;

// The control classes a layout may name, each registered with a factory. The form loader
// finds classes only here, so it knows no concrete control; a unit of controls registers its
// classes from a function the application calls at start-up (self-registering statics in a
// static library could be dropped by the linker).
using TControlFactory = TControl* (*)(TComponent* owner);

// Registers (or replaces) the class of this name.
void RegisterControlClass(const std::string& className, TControlFactory factory);

template <typename TControlClass> void RegisterControlClass(const std::string& className) {
    RegisterControlClass(className,
                         [](TComponent* owner) -> TControl* { return new TControlClass(owner); });
}

// The factory of the class of this name, or nullptr when none is registered.
TControlFactory FindControlClass(std::string_view className);
