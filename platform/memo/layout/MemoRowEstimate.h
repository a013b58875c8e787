#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows a view shows of a long line where it jumps far past the rows broken so far (Ctrl+End
// straight after a long line opens), which breaking every row before would keep it from
// answering for seconds: an island of rows broken from a guessed start near where the view
// lands, numbered as though the rows before it were as long as those broken on average, and
// rows of that length from the broken ones to the island and from the island to the line's end.
// Their numbers and the island's rows are estimates, for the view and its scroll bar only; a
// count never sees them. Once the line's own rows are broken as far as the island, the estimate
// is given up, and each change of what it numbers is a new generation (Renumbered), by which a
// view finds its rows again by where their text starts.
//
// What it does not do: break rows (the model breaks them, with its breaker), or read the text.
class MemoRowEstimate {
public:
    // Rows broken from `from`, a guessed start: the island's first row is row `row` of the
    // line; `complete` where they reach the line's end.
    struct Island {
        int from = 0;
        std::int64_t row = 0;
        std::vector<int> starts; // from `from` on, the first being `from`
        bool complete = false;
    };
    // The line estimated, or -1.
    int Line() const noexcept { return line_; }
    const Island& Held() const noexcept { return island_; }
    // Holds `island` for `line`, of `length` units, as rows of `unitsPerRow` on average are
    // taken to lie around it: a new generation.
    void Hold(int line, std::size_t length, double unitsPerRow, Island island);
    // More rows of the island, broken on from its last start (`more` starts with it).
    void Extend(const std::vector<int>& more, bool complete);
    // Given up, where one is held: a new generation.
    void Drop() noexcept;
    // Changes with every change of how rows are numbered past those broken.
    std::uint64_t Renumbered() const noexcept { return renumbered_; }

    // Whether the rows broken (`exact`, from the line's start) leave the estimate standing:
    // short of the island, and fewer than the rows it numbers before it.
    bool StandsAfter(const std::vector<int>& exact) const noexcept;

    // The text's changes: an edit inside line `line` (`removed` units at `offset` replaced by
    // `inserted`), and lines [first, first + removed) replaced by `inserted` lines. An edit
    // before the island moves it with the text; one inside it breaks its rows again from the
    // row before the edit's; one across its start, or lines replaced around it, give it up.
    void LineEdited(int line, std::size_t offset, std::size_t removed, std::size_t inserted);
    void LinesChanged(int first, int removed, int inserted);

    // The starts of the rows shown: `exact` (broken from the line's start, as far as they are),
    // then, where the estimate holds this line, the estimated rows to the line's end.
    class Shown {
    public:
        Shown(const std::vector<int>& exact, const MemoRowEstimate* estimate) noexcept;
        std::size_t size() const noexcept { return size_; }
        int operator[](std::size_t row) const noexcept;
        // The row that holds `position` (the last that starts at or before it).
        std::size_t RowOf(int position) const noexcept;
        // Whether the rows past those broken are estimated: then size() is all of them.
        bool Estimated() const noexcept { return estimate_ != nullptr; }
        // Whether row `row` is one of those broken from the line's start.
        bool Broken(std::size_t row) const noexcept { return row < exact_.size(); }
        // Whether row `row` is one of those spaced evenly, which no one broke: drawn, it is
        // broken first (the island moves there).
        bool Spaced(std::size_t row) const noexcept;

    private:
        const std::vector<int>& exact_;
        const MemoRowEstimate* estimate_;
        std::size_t size_ = 0;
        // Rows [exact, island) spaced from the last exact start to the island's; and those after
        // the island's last, `after` of them, `unitsPerRow` apart.
        std::int64_t after_ = 0;
    };

private:
    int line_ = -1;
    std::size_t length_ = 0;
    double unitsPerRow_ = 1;
    Island island_;
    std::uint64_t renumbered_ = 0;
};
