#pragma once

#include <cstddef>

// A block of memory for text filled at once, such as the chunks of a file as it loads, that
// the system may give in huge pages: anonymous memory aligned to 2 MiB and marked for them
// (MADV_HUGEPAGE), so that filling it takes a page fault per 2 MiB instead of one per 4 KiB.
// Where the system gives no huge pages it is plain memory, with the same result.
//
// It grows by moving its pages into a bigger block (mremap), never by copying them, so a
// text of unknown length (a long line as it loads) can be written into one.
//
// What this class does not do: map files (a file is read, as other programs may rewrite
// it).
class MemoBlock {
public:
    static constexpr std::size_t HugePage = std::size_t{2} << 20;

    // At least `bytes`, rounded up to whole huge pages. Throws std::bad_alloc.
    explicit MemoBlock(std::size_t bytes);
    ~MemoBlock();
    MemoBlock(const MemoBlock&) = delete;
    MemoBlock& operator=(const MemoBlock&) = delete;

    // At least `bytes` now, what it held kept at its start; its data may move. Throws
    // std::bad_alloc and is then as it was.
    void Grow(std::size_t bytes);

    // The whole pages inside [from, from + bytes) given back to the system, for bytes no one
    // will read again: they read as zeros afterwards.
    void Discard(const char* from, std::size_t bytes) const noexcept;

    char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};
