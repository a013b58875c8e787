/*
 * Keeps edits as steps to undo and redo: the first done_ of steps_ are in effect, the rest are
 * undone ones kept for Redo. An edit is recorded in two halves: Prepare or PrepareMoved makes the
 * room, which may throw, then Commit or CommitMoved stores the step without failing. The history
 * must not change between the halves, as the room and the choice to extend a step fit only the
 * state Prepare saw. Undo and Redo move done_ and hand back the step for the caller to apply.
 */
#include "MemoHistory.h"

#include <algorithm>

namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n';
}

} // namespace

// Typing "ab cd" gives two steps, "ab" and " cd": the space starts one and the letters after it
// join.
bool MemoHistory::Extends(const Step& last, std::int64_t position, const std::u16string& removed,
                          const std::u16string& inserted) const {
    if (sealed_ || last.away)
        return false;
    const auto end = last.position + static_cast<std::int64_t>(last.inserted.size());
    // Typing on: one character right after the last one typed (also where that one replaced a
    // selection), a space only after spaces.
    if (removed.empty() && inserted.size() == 1 && !last.inserted.empty() && position == end)
        return !IsSpace(inserted[0]) || IsSpace(last.inserted.back());
    // Backspace on: one character right before the last one taken; Delete on: at the same place.
    if (inserted.empty() && removed.size() == 1 && last.inserted.empty() && !last.removed.empty())
        return position + 1 == last.position || position == last.position;
    // An edit that both removes and inserts, or one of several UTF-16 units, gets its own step.
    return false;
}

MemoHistory::Prepared MemoHistory::Prepare(std::int64_t position, std::u16string removed,
                                           std::u16string inserted) {
    Prepared prepared;
    if (removed.empty() && inserted.empty()) {
        prepared.empty = true;
        return prepared;
    }
    // With steps undone, the last of steps_ is not in effect and must not grow.
    const bool hasLast = done_ > 0 && done_ == steps_.size();
    if (hasLast && Extends(steps_.back(), position, removed, inserted)) {
        // The step grows in place: its room is made now, so that Commit cannot fail.
        Step& last = steps_.back();
        std::u16string& grown = inserted.empty() ? last.removed : last.inserted;
        const std::size_t added = inserted.empty() ? removed.size() : inserted.size();
        // Doubling keeps a long run of typing from reallocating at each character.
        if (grown.capacity() < grown.size() + added)
            grown.reserve(std::max(2 * grown.capacity(), grown.size() + added));
        prepared.extends = true;
        prepared.step.position = position;
        prepared.step.removed = std::move(removed);
        prepared.step.inserted = std::move(inserted);
        return prepared;
    }
    MakeRoomForStep();
    prepared.step.position = position;
    prepared.step.removed = std::move(removed);
    prepared.step.inserted = std::move(inserted);
    return prepared;
}

MemoHistory::Prepared MemoHistory::PrepareMoved(std::int64_t position, std::int64_t removedLength,
                                                std::int64_t insertedLength) {
    MakeRoomForStep();
    Prepared prepared;
    prepared.step.position = position;
    // Allocated here so that CommitMoved only has to move the text into it.
    prepared.step.away = std::make_unique<MemoText>();
    prepared.step.removedLength = removedLength;
    prepared.step.insertedLength = insertedLength;
    return prepared;
}

void MemoHistory::CommitMoved(Prepared&& prepared, MemoText&& removed,
                              std::unique_ptr<Step::Beside> beside) noexcept {
    *prepared.step.away = std::move(removed);
    prepared.step.beside = std::move(beside);
    Push(std::move(prepared.step));
    sealed_ = true; // the next edit starts a step of its own
}

void MemoHistory::MakeRoomForStep() {
    // Undone steps need no room, as Push erases them first: with 16 steps and 10 done, room for 11
    // is enough.
    if (steps_.capacity() < done_ + 1)
        steps_.reserve(std::max<std::size_t>(2 * steps_.capacity(), 16));
}

void MemoHistory::Push(Step&& step) noexcept {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step)); // within the room MakeRoomForStep made
    done_ = steps_.size();
}

void MemoHistory::Commit(Prepared&& prepared) noexcept {
    // An edit of nothing leaves the undone steps and the seal as they were.
    if (prepared.empty)
        return;
    if (prepared.extends) {
        // Within the room Prepare made: no allocation.
        Step& last = steps_.back();
        const Step& step = prepared.step;
        if (!step.inserted.empty()) {
            last.inserted += step.inserted;
        } else if (step.position + 1 == last.position) {
            // Backspace takes "b" at 4, then "a" at 3: the step becomes "ab" at 3.
            last.removed.insert(0, step.removed);
            last.position = step.position;
        } else {
            last.removed += step.removed;
        }
    } else {
        Push(std::move(prepared.step));
    }
    sealed_ = false;
}

void MemoHistory::Clear() {
    steps_.clear();
    done_ = 0;
    sealed_ = true;
}

// Needs done_ above 0. The reference holds until steps_ next changes.
MemoHistory::Step& MemoHistory::Undo() {
    sealed_ = true;
    return steps_[--done_];
}

// Needs an undone step, so done_ below the size of steps_.
MemoHistory::Step& MemoHistory::Redo() {
    sealed_ = true;
    return steps_[done_++];
}

std::size_t MemoHistory::MemoryUse() const {
    std::size_t bytes = steps_.capacity() * sizeof(Step);
    for (const Step& step : steps_) {
        bytes += (step.removed.capacity() + step.inserted.capacity()) * sizeof(char16_t);
        if (step.away)
            bytes += sizeof(MemoText) + step.away->MemoryUse();
        if (step.beside)
            bytes += step.beside->MemoryUse();
    }
    return bytes;
}
