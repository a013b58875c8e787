#include "private/MemoHistory.h"

namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n';
}

} // namespace

bool MemoHistory::Extends(const Step& last, std::int64_t position, const std::u16string& removed,
                          const std::u16string& inserted) const {
    if (sealed_)
        return false;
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
    if (removed.empty() && inserted.empty())
        return;
    steps_.resize(done_);
    if (!steps_.empty() && Extends(steps_.back(), position, removed, inserted)) {
        Step& last = steps_.back();
        if (!inserted.empty()) {
            last.inserted += inserted;
        } else if (position + 1 == last.position) {
            last.removed.insert(0, removed);
            last.position = position;
        } else {
            last.removed += removed;
        }
    } else {
        steps_.push_back({position, std::move(removed), std::move(inserted)});
    }
    done_ = steps_.size();
    sealed_ = false;
}

void MemoHistory::Clear() {
    steps_.clear();
    done_ = 0;
    sealed_ = true;
}

const MemoHistory::Step& MemoHistory::Undo() {
    sealed_ = true;
    return steps_[--done_];
}

const MemoHistory::Step& MemoHistory::Redo() {
    sealed_ = true;
    return steps_[done_++];
}

std::size_t MemoHistory::MemoryUse() const {
    std::size_t bytes = steps_.capacity() * sizeof(Step);
    for (const Step& step : steps_)
        bytes += (step.removed.capacity() + step.inserted.capacity()) * sizeof(char16_t);
    return bytes;
}
