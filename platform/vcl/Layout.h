#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text form of a window's layout: the form's own section first, then one section per
// control in creation order, each a list of named properties.
//
//     # a comment
//     [Form1: TForm1]
//     Caption = "Form1"
//     OnCreate = FormCreate
//
//     [Button1: TButton]
//     Left = 584
//
// Values are integers, double-quoted UTF-8 strings (escapes \" \\ \n) or identifiers
// (True, clBtnFace, the name of a handler). The parser knows nothing of the classes; the
// form checks names and properties when it loads and fails on anything it does not know.
struct LayoutValue {
    enum class Kind { Integer, String, Identifier };
    Kind kind = Kind::Identifier;
    std::int64_t integer = 0;
    std::string text; // the string's UTF-8 text, or the identifier
};

struct LayoutProperty {
    std::string name;
    LayoutValue value;
    int line = 0;
};

struct LayoutSection {
    std::string name;
    std::string className;
    std::vector<LayoutProperty> properties;
    int line = 0;
};

struct Layout {
    LayoutSection form;
    std::vector<LayoutSection> controls;
};

// Throws Exception "<source>, line N: ..." on a malformed text.
Layout ParseLayout(std::string_view text, std::string_view source);

// A fault in a layout, as every one is worded: Exception "<source>, line N: <what>".
[[noreturn]] void ThrowLayoutError(std::string_view source, int line, std::string_view what);
