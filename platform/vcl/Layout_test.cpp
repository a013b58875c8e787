/*
 * Checks ParseLayout through its results alone: one well-formed text is compared value by value,
 * then a table of malformed ones must each throw an Exception whose message names the source, the
 * line and the fault.
 */
#include "Exceptions.h"
#include "Layout.h"

#include <gtest/gtest.h>

TEST(ParseLayout, ReadsSectionsAndValues) {
    // The raw string hands backslashes to the parser untouched, so its own escape handling is
    // tested. The indented section and the space before its colon check the trimming.
    const Layout layout = ParseLayout(R"(# comment
[Form1: TForm1]
Left = 225
Font.Name = "MS Sans Serif"
OnCreate = FormCreate

  [Label1 : TLabel]
Caption = "111이나 \"quoted\" \\ back\nslash"
Font.Height = -11
)",
                                      "test");
    EXPECT_EQ(layout.form.name, "Form1");
    EXPECT_EQ(layout.form.className, "TForm1");
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(layout.form.properties.size(), 3u);
    EXPECT_EQ(layout.form.properties[0].value.kind, LayoutValue::Kind::Integer);
    EXPECT_EQ(layout.form.properties[0].value.integer, 225);
    EXPECT_EQ(layout.form.properties[1].name, "Font.Name");
    EXPECT_EQ(layout.form.properties[1].value.text, "MS Sans Serif");
    EXPECT_EQ(layout.form.properties[2].value.kind, LayoutValue::Kind::Identifier);
    EXPECT_EQ(layout.form.properties[2].value.text, "FormCreate");
    ASSERT_EQ(layout.controls.size(), 1u);
    EXPECT_EQ(layout.controls[0].name, "Label1");
    EXPECT_EQ(layout.controls[0].line, 7);
    EXPECT_EQ(layout.controls[0].properties[0].value.text, "111이나 \"quoted\" \\ back\nslash");
    EXPECT_EQ(layout.controls[0].properties[1].value.integer, -11);
}

TEST(ParseLayout, RefusesMalformedTextNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "test, line 0: no [Name: Class] section"},
        {"Left = 1", "test, line 1: a property before the first [Name: Class] section"},
        {"[Form1]", "test, line 1: a section is written [Name: Class]"},
        {"[Form1: TForm1 x]", "test, line 1: a section is written [Name: Class]"},
        {"[Form1: TForm1\n", "test, line 1: a section is written [Name: Class]"},
        {"[F: T]\nLeft 1", "test, line 2: a property is written Name = value"},
        {"[F: T]\nLeft =", "test, line 2: the property Left has no value"},
        {"[F: T]\nLeft = 1x", "test, line 2: not an integer: 1x"},
        {"[F: T]\nLeft = 99999999999999999999", "test, line 2: not an integer"},
        {"[F: T]\nCaption = \"open",
         "test, line 2: a string must end with \" at the end of its line"},
        {"[F: T]\nCaption = \"a\" b", "test, line 2: a string must end with \""},
        {"[F: T]\nCaption = \"\\t\"", "test, line 2: unknown escape \\t"},
        {"[F: T]\nColor = cl Red", "test, line 2: unexpected text after the value: Red"},
        {"[F: T]\n1x = 2", "test, line 2: a name was expected"},
    };
    for (const auto& c : cases) {
        try {
            ParseLayout(c.text, "test");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.text << " parsed";
        } catch (const Exception& e) {
            // Looks for a part of the message, so an entry may stop early, as the overflowing
            // integer's does before the digits.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << " gave: " << e.what();
        }
    }
}
