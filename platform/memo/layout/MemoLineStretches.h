#pragma once

#include "MemoText.h"

#include <cstddef>
#include <string>
#include <string_view>

// One line read a stretch at a time, never whole unless it is short: a text of the caller's
// own as it is, or a line of a MemoText, of which a long line of a file's bytes is decoded only
// in the parts a stretch crosses (MemoText::LineMid), so that breaking its rows or laying out
// those in view does not make the text decode or hold the line whole. The last window of the
// line read is kept, so that reading on through it reads the text once a window.
//
// What it does not do: outlive the text, or see a change of it; it is made for one call that
// reads the line, and a view it gives lasts till it reads another window.
class MemoLineStretches {
public:
    // A text of the caller's own, read as it is.
    explicit MemoLineStretches(std::u16string_view whole) noexcept
        : size_(whole.size()), window_(whole), whole_(true) {}
    // Line `line` of `text`: read whole where it is no longer than WholeUnits. Where
    // `givesUp` is the text, what it decoded is given up past KeptUnits as each window is read,
    // so that a long line read through (its rows counted to its end, a run of wide spaces
    // looked for) holds no more than a few of its parts decoded at once.
    MemoLineStretches(const MemoText& text, int line, MemoText* givesUp = nullptr);

    // What it views of itself does not move with it.
    MemoLineStretches(const MemoLineStretches&) = delete;
    MemoLineStretches& operator=(const MemoLineStretches&) = delete;

    std::size_t size() const noexcept { return size_; }
    // The text and line it reads, where it reads one (else null and -1).
    const MemoText* Text() const noexcept { return text_; }
    int Line() const noexcept { return line_; }
    // Whether the whole line is at hand (Whole gives it).
    bool IsWhole() const noexcept { return whole_; }
    std::u16string_view Whole() const noexcept { return whole_ ? window_ : std::u16string_view{}; }

    char16_t operator[](std::size_t at) {
        if (at - from_ < window_.size())
            return window_[at - from_];
        return Read(at);
    }
    // Units [from, from + length) of the line, cut at its end: good till another window is
    // read (the next Stretch, or an operator[] outside this one).
    std::u16string_view Stretch(std::size_t from, std::size_t length);
    // The same, as a string of the caller's own.
    std::u16string Copy(std::size_t from, std::size_t length) {
        return std::u16string(Stretch(from, length));
    }

    // A line up to this long is read whole; a window read of a longer one is this long.
    static constexpr std::size_t WholeUnits = std::size_t{1} << 15;
    // What the text is left holding decoded as a window is read, where it gives up.
    static constexpr std::size_t KeptUnits = std::size_t{1} << 18;

private:
    char16_t Read(std::size_t at);
    void ReadWindow(std::size_t from, std::size_t length);

    const MemoText* text_ = nullptr;
    MemoText* givesUp_ = nullptr;
    int line_ = -1;
    std::size_t size_ = 0;
    std::u16string_view window_; // the line's units from from_ on
    std::size_t from_ = 0;
    bool whole_ = false;
    std::u16string read_; // what window_ views, unless the line is whole
};
