/*
 * Carries one layout property to its setter: the name is looked up through the class's chain of
 * tables, the value is converted to the kind the entry declares, and only then does the setter
 * run. A setter therefore never gets a value of the wrong kind or out of range, and a refused
 * property leaves the target as it was.
 */
#include "Properties.h"

#include "CodePage.h"
#include "Exceptions.h"

#include <algorithm>
#include <optional>

namespace {

std::string Expected(const TPropertyInfo& info) {
    if (!info.expected.empty())
        return info.expected;
    switch (info.kind) {
    case TPropertyKind::Integer:
        return "an integer";
    case TPropertyKind::String:
        return "a string";
    case TPropertyKind::Boolean:
        return "True or False";
    case TPropertyKind::Event:
        return "the name of a handler";
    case TPropertyKind::Choice:
        break;
    }
    // "a", "a or b", "a, b or c"
    std::string words;
    // With the choices ssNone, ssVertical, ssHorizontal and ssBoth, i = 3 takes " or " because 3 +
    // 1 equals the size: "ssNone, ssVertical, ssHorizontal or ssBoth".
    for (std::size_t i = 0; i < info.choices.size(); ++i) {
        if (i > 0)
            words += i + 1 == info.choices.size() ? " or " : ", ";
        words += info.choices[i];
    }
    return words;
}

// The value as its property's kind, or nullopt when it is not of that kind.
std::optional<TPropertyValue> Checked(const TPropertyInfo& info, const LayoutValue& value,
                                      const THandlerLookup& handlers) {
    using Kind = LayoutValue::Kind;
    TPropertyValue checked;
    switch (info.kind) {
    case TPropertyKind::Integer:
        // The range is tested before the cast below narrows the value, so a declared range must
        // itself stay within int.
        if (value.kind != Kind::Integer || value.integer < info.minimum ||
            value.integer > info.maximum)
            return std::nullopt;
        checked.integer = static_cast<int>(value.integer);
        return checked;
    case TPropertyKind::String:
        if (value.kind != Kind::String)
            return std::nullopt;
        checked.text = value.text;
        return checked;
    case TPropertyKind::Boolean:
        // The match is exact in case, so "true" is refused.
        if (value.kind != Kind::Identifier || (value.text != "True" && value.text != "False"))
            return std::nullopt;
        checked.boolean = value.text == "True";
        return checked;
    case TPropertyKind::Choice:
        if (value.kind != Kind::Identifier ||
            std::find(info.choices.begin(), info.choices.end(), value.text) == info.choices.end())
            return std::nullopt;
        checked.text = value.text;
        return checked;
    case TPropertyKind::Event:
        if (value.kind != Kind::Identifier)
            return std::nullopt;
        // An exception from the lookup passes straight through, so an unknown handler is reported
        // in the lookup's words.
        checked.event = handlers(value.text);
        return checked;
    }
    return std::nullopt;
}

} // namespace

const TPropertyInfo* TPropertyTable::Find(std::string_view name) const {
    // The nearest table wins, so a class can redeclare a base's property. The result points into
    // the table's vector, where a later Add may invalidate it: finish a table before searching it.
    for (const TPropertyTable* table = this; table; table = table->base_) {
        const auto found = std::find_if(table->properties_.begin(), table->properties_.end(),
                                        [name](const TPropertyInfo& p) { return p.name == name; });
        if (found != table->properties_.end())
            return &*found;
    }
    return nullptr;
}

void TPropertyTable::Add(TPropertyInfo info) {
    properties_.push_back(std::move(info));
}

void ApplyLayoutProperty(TComponent& target, const TPropertyTable& table,
                         const LayoutProperty& property, const THandlerLookup& handlers) {
    const TPropertyInfo* info = table.Find(property.name);
    if (!info)
        throw Exception(Utf8ToUnicode(target.Name + " has no property " + property.name));
    const std::optional<TPropertyValue> value = Checked(*info, property.value, handlers);
    if (!value)
        throw Exception(
            Utf8ToUnicode(target.Name + "." + property.name + " takes " + Expected(*info)));
    info->set(target, *value);
}
