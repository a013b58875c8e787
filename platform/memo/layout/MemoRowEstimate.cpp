/*
 * Numbers the rows of one long line past those already broken, from an island of rows broken near
 * a guessed place. Hold stores the island, Extend lengthens it, and the edit methods move, shorten
 * or drop it as the text changes. Shown joins the exact starts and the island into one sequence,
 * working out the rows between and after them by arithmetic whenever they are read. StandsAfter
 * first decides whether the two fit together, and Shown's divisions rest on its answer.
 */
#include "MemoRowEstimate.h"

#include <algorithm>
#include <cmath>

void MemoRowEstimate::Hold(int line, std::size_t length, double unitsPerRow, Island island) {
    line_ = line;
    length_ = length;
    // At least one unit a row: Shown divides by this, and a smaller value would number more rows
    // after the island than there are units left.
    unitsPerRow_ = std::max(1.0, unitsPerRow);
    island_ = std::move(island);
    ++renumbered_;
}

void MemoRowEstimate::Extend(const std::vector<int>& more, bool complete) {
    if (!more.empty())
        island_.starts.insert(island_.starts.end(), more.begin() + 1, more.end());
    island_.complete = complete;
}

void MemoRowEstimate::Drop() noexcept {
    if (line_ < 0)
        return;
    line_ = -1;
    island_ = {};
    ++renumbered_;
}

bool MemoRowEstimate::StandsAfter(const std::vector<int>& exact) const noexcept {
    if (line_ < 0 || exact.empty())
        return false;
    // The rows spaced between the last broken and the island each hold a unit at least.
    const auto lastExact = static_cast<std::int64_t>(exact.size()) - 1;
    // Both differences must be above zero, as Shown divides by them. With exact {0, 80, 160} and
    // an island at 1000 as row 12, 840 units are left for 10 rows, so it stands.
    return exact.back() < island_.from && lastExact < island_.row &&
           island_.from - exact.back() >= island_.row - lastExact;
}

void MemoRowEstimate::LineEdited(int line, std::size_t offset, std::size_t removed,
                                 std::size_t inserted) {
    if (line != line_)
        return;
    const auto from = static_cast<std::size_t>(island_.from);
    if (offset < from && offset + removed > from) {
        Drop();
        return;
    }
    const auto delta =
        static_cast<int>(static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed));
    length_ = length_ + inserted - removed;
    if (offset + removed <= from) {
        // The island's text is as it was, moved.
        island_.from += delta;
        for (int& start : island_.starts)
            start += delta;
        return;
    }
    // Its rows up to the one before the edit's hold (a row's end depends on the character
    // after it); the rest are broken again when asked for.
    const auto holding =
        std::upper_bound(island_.starts.begin(), island_.starts.end(), static_cast<int>(offset)) -
        island_.starts.begin();
    // With starts {1000, 1080, 1160, 1240} and an edit at 1170, three starts lie at or before it
    // and two are kept. The first always stays, since Shown reads starts.back().
    island_.starts.resize(static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, holding - 1)));
    island_.complete = false;
}

void MemoRowEstimate::LinesChanged(int first, int removed, int inserted) {
    if (line_ < 0 || line_ < first)
        return;
    if (line_ >= first + removed)
        line_ += inserted - removed;
    else
        Drop();
}

// Refers to `exact` and the estimate without copying them: both must outlive this object
// unchanged, as size_ is worked out here once.
MemoRowEstimate::Shown::Shown(const std::vector<int>& exact,
                              const MemoRowEstimate* estimate) noexcept
    : exact_(exact), estimate_(estimate && estimate->StandsAfter(exact) ? estimate : nullptr),
      size_(exact.size()) {
    if (!estimate_)
        return;
    const Island& island = estimate_->island_;
    const auto last = static_cast<std::int64_t>(island.starts.back());
    const auto length = static_cast<std::int64_t>(estimate_->length_);
    // Only rows that start on a unit of the line are counted, hence `length - 1`: last start 1160,
    // length 1501 and 80 a row give floor(340 / 80) = 4 rows, the last at 1480.
    if (!island.complete && length - 1 > last)
        after_ = static_cast<std::int64_t>(
            std::floor(static_cast<double>(length - 1 - last) / estimate_->unitsPerRow_));
    size_ = static_cast<std::size_t>(island.row) + island.starts.size() +
            static_cast<std::size_t>(after_);
}

int MemoRowEstimate::Shown::operator[](std::size_t row) const noexcept {
    if (row < exact_.size())
        return exact_[row];
    const Island& island = estimate_->island_;
    const auto r = static_cast<std::int64_t>(row);
    if (r < island.row) {
        // Spaced evenly from the last broken start to the island's.
        const auto lastExact = static_cast<std::int64_t>(exact_.size()) - 1;
        const std::int64_t base = exact_.back();
        // Row 5, between row 2 at 160 and row 12 at 1000, starts at 160 + 840 * 3 / 10 = 412.
        return static_cast<int>(base +
                                (island.from - base) * (r - lastExact) / (island.row - lastExact));
    }
    const std::int64_t inIsland = r - island.row;
    if (inIsland < static_cast<std::int64_t>(island.starts.size()))
        return island.starts[static_cast<std::size_t>(inIsland)];
    const std::int64_t past = inIsland - static_cast<std::int64_t>(island.starts.size()) + 1;
    return static_cast<int>(
        island.starts.back() +
        static_cast<std::int64_t>(static_cast<double>(past) * estimate_->unitsPerRow_));
}

std::size_t MemoRowEstimate::Shown::RowOf(int position) const noexcept {
    auto exactRow = [&](const std::vector<int>& starts) {
        const auto found = std::upper_bound(starts.begin(), starts.end(), position);
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, found - starts.begin() - 1));
    };
    // With no estimate `exact_` may be empty, and the order of the tests keeps back() from being
    // read then.
    if (!estimate_ || position < exact_.back())
        return exactRow(exact_);
    const Island& island = estimate_->island_;
    std::size_t row = 0;
    if (position < island.from) {
        const auto lastExact = static_cast<std::int64_t>(exact_.size()) - 1;
        const std::int64_t base = exact_.back();
        row = static_cast<std::size_t>(lastExact + (position - base) * (island.row - lastExact) /
                                                       (island.from - base));
    } else if (island.complete || position < island.starts.back()) {
        return static_cast<std::size_t>(island.row) + exactRow(island.starts);
    } else {
        row = static_cast<std::size_t>(island.row) + island.starts.size() - 1 +
              static_cast<std::size_t>(static_cast<double>(position - island.starts.back()) /
                                       estimate_->unitsPerRow_);
    }
    // The spaced starts are rounded: the row found may be one off.
    row = std::min(row, size_ - 1);
    // Three rows spaced over 10 units from 0 start at 3, 6 and 10, yet position 3 gives 3 * 3 / 10
    // = 0; the step up finds row 1.
    while (row + 1 < size_ && (*this)[row + 1] <= position)
        ++row;
    while (row > 0 && (*this)[row] > position)
        --row;
    return row;
}

bool MemoRowEstimate::Shown::Spaced(std::size_t row) const noexcept {
    if (!estimate_ || row < exact_.size())
        return false;
    const Island& island = estimate_->island_;
    const auto r = static_cast<std::int64_t>(row);
    return r < island.row || r >= island.row + static_cast<std::int64_t>(island.starts.size());
}
