#pragma once

#include "Strings.h"

#include <cstddef>
#include <cstdint>

// A file of fixed-size records, the run-time library's "file of T": assign a name, open the
// existing file, read one record at a time, test for the end, close. Every call is checked
// as it returns: a failure closes the file if it is open and raises EInOutError at once.
//
// The file is opened for reading only. Nothing in the program writes records, and asking for
// write access would turn away a read-only data file for no reason.
class TRecordFileBase {
public:
    explicit TRecordFileBase(std::size_t recordSize) : recordSize_(recordSize) {}
    ~TRecordFileBase();
    TRecordFileBase(const TRecordFileBase&) = delete;
    TRecordFileBase& operator=(const TRecordFileBase&) = delete;

    void Assign(const AnsiString& fileName);
    // Opens the assigned, existing file at its first record.
    void Reset();
    // Reads the next record into `record`. A short read keeps the bytes it got at the start
    // of the record, leaves the rest as it was, and fails with code 100.
    void ReadRecord(void* record);
    // True once the position, in whole records, reaches the file's whole records. The size
    // is taken at each test, as the file may change while it is read.
    bool Eof();
    // Reads up to `count` records into consecutive memory as that many Read calls would, each
    // followed by an Eof test: it stops after the record at which Eof turns true, and fails
    // as Read does. Whole runs of records come in one system call.
    struct BlockResult {
        std::size_t records = 0;
        bool atEnd = false; // Eof was true after the last record read
    };
    BlockResult ReadRecords(void* records, std::size_t count);
    void Close();
    // Closes without raising: for unwinding after another failure.
    void CloseQuietly() noexcept;

    bool IsOpen() const noexcept { return fd_ >= 0; }

private:
    [[noreturn]] void Fail(int errorCode);
    [[noreturn]] void FailErrno(int error);

    std::size_t recordSize_;
    AnsiString fileName_;
    bool assigned_ = false;
    int fd_ = -1;
    std::int64_t position_ = 0;
};

template <typename T> class TRecordFile : public TRecordFileBase {
public:
    TRecordFile() : TRecordFileBase(sizeof(T)) {}
    void Read(T& record) { ReadRecord(&record); }
    BlockResult Read(T* records, std::size_t count) { return ReadRecords(records, count); }
};
