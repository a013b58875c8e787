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
    // their units (as many as Units gives): how many were written. It cannot fail: the memo
    // may have given back the bytes before these (below) by the time it is called.
    virtual std::size_t Decode(std::string_view bytes, char16_t* out) const noexcept = 0;
    // True where a line's bytes may also be decoded in parts cut after two bytes below 0x80 in
    // a row, each part alone, with what a decode of the whole gives: so it is where no byte
    // below 0x80 starts a character of more than one byte, and no character holds two of them
    // in a row. Such a place is then a character's start however the bytes before it are
    // read. The memo decodes a long line so, giving each part's bytes back as it goes.
    virtual bool CutsAfterTwoAscii() const noexcept { return false; }
    // True where every byte below 0x80 decodes to one unit (a separator of one such byte to
    // its one), so that a stretch of them is as many units as bytes and is not decoded to be
    // counted.
    virtual bool AsciiUnitEach() const noexcept { return false; }
    // True where every 0x20 byte is a space alone, never a byte of another character: a run
    // of spaces is then a run of those bytes, looked for without decoding.
    virtual bool SpacesAlone() const noexcept { return false; }
    // The bytes of the paragraph separator U+2029, which breaks lines too, where the code page
    // has one no other sequence can contain; empty where it has none.
    virtual std::string_view ParagraphSeparator() const = 0;
};
