#pragma once

#include "MemoLineIndex.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

// Finds a file's lines (MemoLineIndex) on a thread of its own while the file is still being
// read into memory, each piece of bytes as soon as it is in place: the read copies the next
// piece while the last one is counted, still in the cache the two cores share, so the lines
// cost next to nothing on top of the read.
//
// Whoever reads says how far the bytes are in place (Read), lets the thread stand still while
// the bytes move (Moving: a block that grows may move its pages) and says where they went, and
// takes the index once the read is done (Finish). A failure of the thread (memory for the
// index) comes out of Finish. The thread is stopped and joined whatever happens.
//
// What this class does not do: read the file, or hold its bytes.
class MemoLineIndexer {
public:
    // For a file of about `bytes`.
    MemoLineIndexer(bool separators, std::size_t bytes);
    ~MemoLineIndexer();
    MemoLineIndexer(const MemoLineIndexer&) = delete;
    MemoLineIndexer& operator=(const MemoLineIndexer&) = delete;

    // The bytes [0, read) at `data` are in place.
    void Read(const char* data, std::size_t read);
    // `move()` is run while the thread reads no bytes, and gives where they are now.
    template <typename Move> void Moving(Move&& move) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        data_ = move();
    }
    // All of the bytes read: the index of them, once the thread has caught up.
    MemoLineIndex Finish(std::string_view all);

private:
    void Run();
    void Stop() noexcept;

    MemoLineIndex index_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* data_ = nullptr;
    std::size_t read_ = 0;
    std::size_t indexed_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: it starts once the rest is made
};
