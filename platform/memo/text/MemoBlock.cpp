#include "MemoBlock.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

MemoBlock::MemoBlock(std::size_t bytes)
    : size_((bytes + HugePage - 1) / HugePage * HugePage + (bytes == 0 ? HugePage : 0)) {
    // Mapped with a huge page to spare, so that an aligned stretch of the size fits; the
    // ends outside it go back at once.
    const std::size_t mapped = size_ + HugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (address + HugePage - 1) / HugePage * HugePage;
    if (const std::size_t head = aligned - address; head > 0)
        munmap(start, head);
    if (const std::size_t tail = address + mapped - (aligned + size_); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size_), tail); // NOLINT(performance-no-int-to-ptr)
    data_ = reinterpret_cast<char*>(aligned);                   // NOLINT(performance-no-int-to-ptr)
    // A refusal (no transparent huge pages here) leaves plain pages, which serve the same.
    madvise(data_, size_, MADV_HUGEPAGE);
}

MemoBlock::~MemoBlock() {
    if (data_)
        munmap(data_, size_);
}

void MemoBlock::Grow(std::size_t bytes) {
    if (bytes <= size_)
        return;
    MemoBlock bigger(bytes);
    // The pages move to the bigger block's start, over what was mapped there; where the
    // system will not move them, they are copied.
    void* moved = mremap(data_, size_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, bigger.data_);
    if (moved == MAP_FAILED) {
        std::memcpy(bigger.data_, data_, size_);
        munmap(data_, size_);
    }
    data_ = bigger.data_;
    size_ = bigger.size_;
    bigger.data_ = nullptr;
    bigger.size_ = 0;
}

void MemoBlock::Discard(const char* from, std::size_t bytes) const noexcept {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, // NOLINT(performance-no-int-to-ptr)
                MADV_DONTNEED);
}
