#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the memo reads a file's bytes that it keeps as they were read: the code page's text
// of whole lines, decoded where the memo needs it. Whoever loads a file gives the memo one,
// as the memo knows no code page.
//
// The memo finds lines on the bytes (LF, CR, CR LF and the separator below), so a decoder
// must decode every CR and LF byte to itself and no other sequence to either, and must give
// for a stretch of whole lines what a decode of the whole text gives there: a code page
// whose decoding carries a state across a line break is not read this way.
class MemoDecoder {
public:
    virtual ~MemoDecoder() = default;
    // How many UTF-16 units `bytes`, whole lines and their breaks, decode to.
    virtual std::size_t Units(std::string_view bytes) const = 0;
    // `bytes`, whole lines and their breaks, decoded into `out`, which has room for all of
    // their units (as many as Units gives): how many were written.
    virtual std::size_t Decode(std::string_view bytes, char16_t* out) const = 0;
    // The bytes of the paragraph separator U+2029, which breaks lines too, where the code page
    // has one no other sequence can contain; empty where it has none.
    virtual std::string_view ParagraphSeparator() const = 0;
};
