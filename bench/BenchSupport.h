#pragma once

#include <filesystem>
#include <string>

// A drive C folder of its own for a benchmark run, holding test2.txt.
class BenchDrive {
public:
    BenchDrive();
    ~BenchDrive();
    void WriteDataFile(const std::string& bytes) const;
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// n lines of 13 characters, each ended by CR LF: the record file at its design point.
std::string ShortLines(int n);
// About `bytes` of text: short lines, with every fiftieth line long enough to wrap several times.
std::string MixedText(std::size_t bytes);
// About `bytes` of text in code page 949: short lines, a tenth of them in Hangul, and every
// fiftieth line words enough to wrap to about six rows in the memo.
std::string KoreanMixedText(std::size_t bytes);
