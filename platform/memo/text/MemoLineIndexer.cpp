/*
 * A worker thread hands index_ ever longer prefixes of the bytes while the caller reports progress
 * under the same mutex. changed_ serves both directions: it wakes the worker for new bytes or a
 * stop, and callers waiting for the worker.
 */
#include "MemoLineIndexer.h"

namespace {
MemoLineIndex Reserved(bool separators, std::size_t bytes) {
    MemoLineIndex index(separators);
    index.Reserve(bytes);
    return index;
}
} // namespace

// The index made, its room too, before the thread starts.
MemoLineIndexer::MemoLineIndexer(bool separators, std::size_t bytes)
    : index_(Reserved(separators, bytes)), thread_([this] { Run(); }) {}

MemoLineIndexer::~MemoLineIndexer() {
    Stop();
}

void MemoLineIndexer::Stop() noexcept {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // False when the destructor comes after Finish, which has joined already.
    if (thread_.joinable())
        thread_.join();
}

void MemoLineIndexer::Read(const char* data, std::size_t read) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        data_ = data;
        read_ = read;
    }
    changed_.notify_all();
}

void MemoLineIndexer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (!failure_ && read_ > indexed_); });
        if (stopping_)
            return;
        const std::string_view bytes(data_, read_);
        // Add runs unlocked so that Read can go on; busy_ makes Moving wait meanwhile.
        busy_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            index_.Add(bytes);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        // Not read_, which may have grown: with 65536 bytes taken and read_ now 131072, the next
        // wait returns at once.
        indexed_ = bytes.size();
        failure_ = failure;
        changed_.notify_all();
    }
}

MemoLineIndex MemoLineIndexer::Finish(std::string_view all) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || (!busy_ && indexed_ >= read_); });
    }
    Stop();
    // Needs no lock: the thread that writes failure_ is joined.
    if (failure_)
        std::rethrow_exception(failure_);
    index_.Finish(all);
    return std::move(index_);
}
