/*
 * Turns layout text into a Layout, one trimmed line at a time. A line opening with a bracket
 * begins a section; any other line is a property of the section begun last. The readers of a line
 * consume a view from its front and refuse whatever is left over. Malformed text ends in
 * ThrowLayoutError with the source and current line number, so a half-read Layout is never
 * returned.
 */
#include "Layout.h"

#include "CodePage.h"
#include "Exceptions.h"

#include <charconv>

namespace {

// Keeps only views of the text and the source, which must outlive it. One object parses once,
// since Parse does not reset the position.
class Parser {
public:
    Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    Layout Parse() {
        Layout layout;
        std::vector<LayoutSection> sections;
        while (NextLine()) {
            if (line_.front() == '[') {
                sections.push_back(Section());
                continue;
            }
            if (sections.empty())
                Fail("a property before the first [Name: Class] section");
            sections.back().properties.push_back(Property());
        }
        if (sections.empty())
            Fail("no [Name: Class] section");
        // There is at least one section here, so begin() + 1 is valid; with the form alone the
        // range is empty.
        layout.form = std::move(sections.front());
        layout.controls.assign(std::make_move_iterator(sections.begin() + 1),
                               std::make_move_iterator(sections.end()));
        return layout;
    }

private:
    // Counting the carriage return as space lets CR LF text parse like LF text.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool IsNameStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && IsSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsSpace(s.back()))
            s.remove_suffix(1);
        return s;
    }

    // Moves to the next line that is neither blank nor a comment.
    bool NextLine() {
        while (position_ < text_.size()) {
            const auto end = text_.find('\n', position_);
            const auto stop = end == std::string_view::npos ? text_.size() : end;
            line_ = Trim(text_.substr(position_, stop - position_));
            // Without a final newline this goes one past the end: "[F: T]" is 6 characters and
            // leaves 7, which the loop's < still stops on.
            position_ = stop + 1;
            // Blank and comment lines count too, so errors give the line's true place in the text.
            ++lineNumber_;
            if (!line_.empty() && line_.front() != '#')
                return true;
        }
        return false;
    }

    [[noreturn]] void Fail(std::string_view what) const {
        ThrowLayoutError(source_, lineNumber_, what);
    }

    // A name, dotted parts allowed when `dotted` (Font.Name).
    std::string_view Name(std::string_view& s, bool dotted) const {
        // For "Font.Name = 1" the length reaches 4, steps over the dot to 5 and ends at 9. Each
        // part must open with a letter or underscore, so "Font." and "Font.1" fail.
        std::size_t length = 0;
        for (;;) {
            if (length >= s.size() || !IsNameStart(s[length]))
                Fail("a name was expected");
            while (length < s.size() && IsNameChar(s[length]))
                ++length;
            if (!dotted || length >= s.size() || s[length] != '.')
                break;
            ++length;
        }
        const auto name = s.substr(0, length);
        // Blanks after the name go too, so callers can test the next character at once.
        s = Trim(s.substr(length));
        return name;
    }

    LayoutSection Section() const {
        if (line_.back() != ']')
            Fail("a section is written [Name: Class]");
        // A lone "[" has failed above, so the line has at least two characters and the subtraction
        // cannot wrap.
        std::string_view inside = Trim(line_.substr(1, line_.size() - 2));
        LayoutSection section;
        section.line = lineNumber_;
        section.name = Name(inside, false);
        if (inside.empty() || inside.front() != ':')
            Fail("a section is written [Name: Class]");
        inside = Trim(inside.substr(1));
        section.className = Name(inside, false);
        if (!inside.empty())
            Fail("a section is written [Name: Class]");
        return section;
    }

    LayoutProperty Property() const {
        std::string_view rest = line_;
        LayoutProperty property;
        property.line = lineNumber_;
        property.name = Name(rest, true);
        if (rest.empty() || rest.front() != '=')
            Fail("a property is written Name = value");
        rest = Trim(rest.substr(1));
        if (rest.empty())
            Fail("the property " + property.name + " has no value");
        property.value = Value(rest);
        return property;
    }

    // Needs a non-empty rest, which Property ensures; the first character alone decides the kind.
    LayoutValue Value(std::string_view rest) const {
        LayoutValue value;
        if (rest.front() == '"') {
            value.kind = LayoutValue::Kind::String;
            std::size_t i = 1;
            for (; i < rest.size() && rest[i] != '"'; ++i) {
                if (rest[i] != '\\') {
                    value.text += rest[i];
                    continue;
                }
                if (++i == rest.size())
                    break;
                switch (rest[i]) {
                case '"':
                case '\\':
                    value.text += rest[i];
                    break;
                case 'n':
                    value.text += '\n';
                    break;
                default:
                    Fail("unknown escape \\" + std::string(1, rest[i]));
                }
            }
            // The loop stops on the closing quote or, if there is none, at the size. For "a" with
            // its quotes, 3 characters, i is 2 and passes; an open string or a final backslash
            // leaves i at 3 or more, never size - 1.
            if (i != rest.size() - 1)
                Fail("a string must end with \" at the end of its line");
            return value;
        }
        if (rest.front() == '-' || (rest.front() >= '0' && rest.front() <= '9')) {
            value.kind = LayoutValue::Kind::Integer;
            const auto [end, error] =
                std::from_chars(rest.data(), rest.data() + rest.size(), value.integer);
            // Both tests are needed: an overflow sets the error, while "1x" converts to 1 without
            // one and only stops short of the end.
            if (error != std::errc() || end != rest.data() + rest.size())
                Fail("not an integer: " + std::string(rest));
            return value;
        }
        value.kind = LayoutValue::Kind::Identifier;
        value.text = Name(rest, false);
        if (!rest.empty())
            Fail("unexpected text after the value: " + std::string(rest));
        return value;
    }

    std::string_view text_;
    std::string_view source_;
    std::size_t position_ = 0;
    std::string_view line_;
    int lineNumber_ = 0;
};

} // namespace

void ThrowLayoutError(std::string_view source, int line, std::string_view what) {
    throw Exception(Utf8ToUnicode(std::string(source) + ", line " + std::to_string(line) + ": " +
                                  std::string(what)));
}

// The Layout copies its names and values into strings, so the text may go once this returns.
Layout ParseLayout(std::string_view text, std::string_view source) {
    return Parser(text, source).Parse();
}
