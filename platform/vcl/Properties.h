#pragma once

#include "Classes.h"
#include "Layout.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The layout properties a class declares, each once: its name, the kind of value it takes
// and the setter that applies it. A table points to its base class's table, and a name is
// looked up from the class down to its bases, so a subclass adds its own properties and
// keeps those of its bases. ApplyLayoutProperty is the one place where a layout's value is
// checked against its property's kind and where a wrong name or value is worded.
//
// Tables are built once per class (a function-local static) and never change afterwards.
enum class TPropertyKind { Integer, String, Boolean, Choice, Event };

// A value of the kind its property declares, as a setter receives it.
struct TPropertyValue {
    int integer = 0;
    bool boolean = false;
    std::string text; // String: its UTF-8 text; Choice: the identifier
    TNotifyEvent event;
};

struct TPropertyInfo {
    std::string name;
    TPropertyKind kind = TPropertyKind::Integer;
    std::function<void(TComponent&, const TPropertyValue&)> set;
    std::vector<std::string> choices; // Choice: the identifiers it takes
    std::int64_t minimum = INT_MIN;   // Integer: the range it takes
    std::int64_t maximum = INT_MAX;
    std::string expected; // how a fault words what it takes; from the kind when empty
};

class TPropertyTable {
public:
    explicit TPropertyTable(const TPropertyTable* base = nullptr) : base_(base) {}
    // The property of this name in this table or a base's, or nullptr.
    const TPropertyInfo* Find(std::string_view name) const;

protected:
    void Add(TPropertyInfo info);

private:
    const TPropertyTable* base_;
    std::vector<TPropertyInfo> properties_;
};

// The table of one class T; its setters take a T.
template <typename T> class TPropertyTableOf : public TPropertyTable {
public:
    using TPropertyTable::TPropertyTable;

    TPropertyTableOf& Integer(std::string name, std::function<void(T&, int)> set,
                              std::int64_t minimum = INT_MIN, std::int64_t maximum = INT_MAX,
                              std::string expected = {}) {
        TPropertyInfo info = Info(std::move(name), TPropertyKind::Integer,
                                  [set](T& t, const TPropertyValue& v) { set(t, v.integer); });
        info.minimum = minimum;
        info.maximum = maximum;
        info.expected = std::move(expected);
        Add(std::move(info));
        return *this;
    }
    TPropertyTableOf& String(std::string name, std::function<void(T&, const std::string&)> set) {
        Add(Info(std::move(name), TPropertyKind::String,
                 [set](T& t, const TPropertyValue& v) { set(t, v.text); }));
        return *this;
    }
    TPropertyTableOf& Boolean(std::string name, std::function<void(T&, bool)> set) {
        Add(Info(std::move(name), TPropertyKind::Boolean,
                 [set](T& t, const TPropertyValue& v) { set(t, v.boolean); }));
        return *this;
    }
    TPropertyTableOf& Choice(std::string name, std::vector<std::string> choices,
                             std::function<void(T&, const std::string&)> set) {
        TPropertyInfo info = Info(std::move(name), TPropertyKind::Choice,
                                  [set](T& t, const TPropertyValue& v) { set(t, v.text); });
        info.choices = std::move(choices);
        Add(std::move(info));
        return *this;
    }
    TPropertyTableOf& Event(std::string name, std::function<void(T&, TNotifyEvent)> set) {
        Add(Info(std::move(name), TPropertyKind::Event,
                 [set](T& t, const TPropertyValue& v) { set(t, v.event); }));
        return *this;
    }

private:
    static TPropertyInfo Info(std::string name, TPropertyKind kind,
                              std::function<void(T&, const TPropertyValue&)> set) {
        TPropertyInfo info;
        info.name = std::move(name);
        info.kind = kind;
        info.set = [set = std::move(set)](TComponent& c, const TPropertyValue& v) {
            set(static_cast<T&>(c), v);
        };
        return info;
    }
};

// Finds the handler a layout names for an event (OnClick = Button1Click); throws Exception
// when the form publishes no handler of that name.
using THandlerLookup = std::function<TNotifyEvent(const std::string& name)>;

// Applies one property of a layout section to `target`, whose class's table is `table`.
// Throws Exception "<Name> has no property <p>" or "<Name>.<p> takes <what it takes>"; the
// form adds the line it stands on.
void ApplyLayoutProperty(TComponent& target, const TPropertyTable& table,
                         const LayoutProperty& property, const THandlerLookup& handlers);
