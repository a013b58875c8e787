/*
 * Keeps the map from class name to factory that layouts are resolved against.
 */
#include "ControlRegistry.h"

#include <functional>
#include <map>

namespace {

// Created on first use, so registration works even during static initialisation.
std::map<std::string, TControlFactory, std::less<>>& Registry() {
    static std::map<std::string, TControlFactory, std::less<>> classes;
    return classes;
}

} // namespace

void RegisterControlClass(const std::string& className, TControlFactory factory) {
    Registry()[className] = factory;
}

TControlFactory FindControlClass(std::string_view className) {
    const auto found = Registry().find(className);
    return found == Registry().end() ? nullptr : found->second;
}
