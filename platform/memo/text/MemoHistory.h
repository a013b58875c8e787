#pragma once

#include "MemoText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The memo's undo history: each step is one replacement (where, what it removed, what it
// inserted), so it costs what the edit touched, never a copy of the text. Typing extends the
// step before it while the characters follow on (a typed word is one step, also when its
// first letter replaced a selection; a space after a word starts the next one), and so do
// successive Backspaces or Deletes.
//
// A big edit keeps no copies at all: what is out of the text waits in the step as chunks
// moved out of it (what the edit removed, or after an undo what it inserted), and goes back
// by moving them again.
class MemoHistory {
public:
    struct Step {
        std::int64_t position = 0;
        std::u16string removed;
        std::u16string inserted;
        // A big edit's: the text out of the memo, and the two lengths; the strings stay empty.
        std::unique_ptr<MemoText> away;
        // What the history's owner keeps of the lines away (their rows), moved in and out with
        // them; the history does not look into it.
        struct Beside {
            virtual ~Beside() = default;
            virtual std::size_t MemoryUse() const = 0;
        };
        std::unique_ptr<Beside> beside;
        std::int64_t removedLength = 0;
        std::int64_t insertedLength = 0;
        std::int64_t RemovedLength() const {
            return away ? removedLength : static_cast<std::int64_t>(removed.size());
        }
        std::int64_t InsertedLength() const {
            return away ? insertedLength : static_cast<std::int64_t>(inserted.size());
        }
    };

    // Records a replacement done to the text, dropping what could have been redone, in two
    // halves for a caller that must not be left half done: Prepare makes every allocation
    // the record needs (and may throw), Commit cannot fail.
    struct Prepared {
        bool extends = false;
        bool empty = false;
        Step step; // the new step, or what extends the last one
    };
    Prepared Prepare(std::int64_t position, std::u16string removed, std::u16string inserted);
    void Commit(Prepared&& prepared) noexcept;
    // A big edit's step, in the same two halves: the removed text (and what the owner keeps
    // beside it, made before) is given to Commit once it was taken out of the memo. Such a
    // step never grows.
    Prepared PrepareMoved(std::int64_t position, std::int64_t removedLength,
                          std::int64_t insertedLength);
    void CommitMoved(Prepared&& prepared, MemoText&& removed,
                     std::unique_ptr<Step::Beside> beside = nullptr) noexcept;
    // Starts a new step with the next edit, even where it would extend this one.
    void Seal() noexcept { sealed_ = true; }
    void Clear();

    bool CanUndo() const noexcept { return done_ > 0; }
    bool CanRedo() const noexcept { return done_ < steps_.size(); }
    // The step to take back, and the one to do again; the caller applies it to the text (and
    // swaps a big step's text with the memo's).
    Step& Undo();
    Step& Redo();

    std::size_t MemoryUse() const;

private:
    bool Extends(const Step& last, std::int64_t position, const std::u16string& removed,
                 const std::u16string& inserted) const;
    // Room for one more step once the redo steps are dropped, growing as push_back would so
    // that recording stays O(1) on average; then the push itself cannot fail.
    void MakeRoomForStep();
    void Push(Step&& step) noexcept;

    std::vector<Step> steps_;
    std::size_t done_ = 0;
    bool sealed_ = true;
};
