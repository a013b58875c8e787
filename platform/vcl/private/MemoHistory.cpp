/*
 * Keeps undo and redo steps in one list: the first done_ entries are applied, the rest can be
 * redone. An edit is recorded in two halves: Prepare does the allocating and leaves the recorded
 * steps unchanged, then Commit, which is noexcept, puts the result in place. Clear, Undo and Redo
 * seal the last step so that the next edit starts a new one; a Commit that records something lifts
 * the seal.
 */
#include "private/MemoHistory.h"

#include <algorithm>

namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n';
}

} // namespace

bool MemoHistory::Extends(const Step& last, std::int64_t position, const std::u16string& removed,
                          const std::u16string& inserted) const {
    if (sealed_)
        return false;
    // A step that inserted "abc" at 10 ends at 13, so only an insertion at 13 types on.
    const auto end = last.position + static_cast<std::int64_t>(last.inserted.size());
    // Typing on: one character right after the last one typed, a space only after spaces.
    if (removed.empty() && inserted.size() == 1 && last.removed.empty() && !last.inserted.empty() &&
        position == end)
        return !IsSpace(inserted[0]) || IsSpace(last.inserted.back());
    // Backspace on: one character right before the last one taken; Delete on: at the same place.
    if (inserted.empty() && removed.size() == 1 && last.inserted.empty() && !last.removed.empty())
        return position + 1 == last.position || position == last.position;
    return false;
}

void MemoHistory::Record(std::int64_t position, std::u16string removed, std::u16string inserted) {
    Commit(Prepare(position, std::move(removed), std::move(inserted)));
}

MemoHistory::Prepared MemoHistory::Prepare(std::int64_t position, std::u16string removed,
                                           std::u16string inserted) {
    Prepared prepared;
    if (removed.empty() && inserted.empty()) {
        prepared.empty = true;
        return prepared;
    }
    // With redo steps left, the last entry is not the latest applied edit, so nothing may be
    // joined to it.
    const bool hasLast = done_ > 0 && done_ == steps_.size();
    if (hasLast && Extends(steps_.back(), position, removed, inserted)) {
        const Step& last = steps_.back();
        prepared.extends = true;
        prepared.step.position = last.position;
        if (!inserted.empty()) {
            prepared.step.inserted = last.inserted + inserted;
            prepared.step.removed = last.removed;
        } else if (position + 1 == last.position) {
            // Backspace: after "c" was taken at 5, taking "b" at 4 makes the step "bc" at 4.
            prepared.step.removed = removed + last.removed;
            prepared.step.position = position;
        } else {
            prepared.step.removed = last.removed + removed;
        }
        return prepared;
    }
    // Redo steps are dropped by Commit; room for the new one is made here, growing as
    // push_back would, so that recording stays O(1) on average.
    if (steps_.capacity() < done_ + 1)
        steps_.reserve(std::max<std::size_t>(2 * steps_.capacity(), 16));
    prepared.step = {position, std::move(removed), std::move(inserted)};
    return prepared;
}

void MemoHistory::Commit(Prepared&& prepared) noexcept {
    if (prepared.empty)
        return;
    if (prepared.extends) {
        Step& last = steps_.back();
        last.position = prepared.step.position;
        last.removed.swap(prepared.step.removed);
        last.inserted.swap(prepared.step.inserted);
    } else {
        // The erase must come first: Prepare made room for done_ + 1 steps, without counting redo
        // steps.
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
        steps_.push_back(std::move(prepared.step)); // within the reserved room
    }
    done_ = steps_.size();
    sealed_ = false;
}

void MemoHistory::Clear() {
    steps_.clear();
    done_ = 0;
    sealed_ = true;
}

// Needs done_ above zero. The reference holds only until the list next changes.
const MemoHistory::Step& MemoHistory::Undo() {
    sealed_ = true;
    return steps_[--done_];
}

const MemoHistory::Step& MemoHistory::Redo() {
    sealed_ = true;
    return steps_[done_++];
}

// Counts capacity rather than length, so room held in reserve is included.
std::size_t MemoHistory::MemoryUse() const {
    std::size_t bytes = steps_.capacity() * sizeof(Step);
    for (const Step& step : steps_)
        bytes += (step.removed.capacity() + step.inserted.capacity()) * sizeof(char16_t);
    return bytes;
}
