#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The memo's undo history: each step is one replacement (where, what it removed, what it
// inserted), so it costs what the edit touched, never a copy of the text. Typing extends the
// step before it while the characters follow on (a typed word is one step, also when its
// first letter replaced a selection; a space after a word starts the next one), and so do
// successive Backspaces or Deletes.
class MemoHistory {
public:
    struct Step {
        std::int64_t position = 0;
        std::u16string removed;
        std::u16string inserted;
    };

    // Records a replacement done to the text; drops what could have been redone.
    void Record(std::int64_t position, std::u16string removed, std::u16string inserted);
    // The same in two halves, for a caller that must not be left half done: Prepare makes
    // every allocation the record needs (and may throw), Commit cannot fail.
    struct Prepared {
        bool extends = false;
        bool empty = false;
        Step step; // the new step, or what extends the last one
    };
    Prepared Prepare(std::int64_t position, std::u16string removed, std::u16string inserted);
    void Commit(Prepared&& prepared) noexcept;
    // Starts a new step with the next edit, even where it would extend this one.
    void Seal() noexcept { sealed_ = true; }
    void Clear();

    bool CanUndo() const noexcept { return done_ > 0; }
    bool CanRedo() const noexcept { return done_ < steps_.size(); }
    // The step to take back, and the one to do again; the caller applies it to the text.
    const Step& Undo();
    const Step& Redo();

    std::size_t MemoryUse() const;

private:
    bool Extends(const Step& last, std::int64_t position, const std::u16string& removed,
                 const std::u16string& inserted) const;

    std::vector<Step> steps_;
    std::size_t done_ = 0;
    bool sealed_ = true;
};
