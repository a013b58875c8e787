// Writes a benchmark's text file of a given size (code page 949):
//     mixed_text_file [KIND] MiB PATH
// KIND is one of
//     mixed    (the default) short lines, a tenth of them in Hangul, every fiftieth wrapping
//              to about six rows in the memo;
//     records  lines of 15 bytes as the record file has them: a code, a name of three
//              syllables and four digits, then CR LF;
//     hangul   lines of 1 to 60 Hangul syllables and nothing else, then CR LF;
//     breaks   CR LF and nothing else.
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Syllables from the start of KS X 1001's Hangul rows, two bytes each.
void AppendSyllable(std::string& text, unsigned n) {
    text += static_cast<char>(0xB0 + n / 94 % 25);
    text += static_cast<char>(0xA1 + n % 94);
}

std::string Records(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 16);
    char digits[16];
    for (unsigned i = 0; text.size() < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%03u", i % 1000);
        text += digits;
        for (unsigned s = 0; s < 3; ++s)
            AppendSyllable(text, i * 7 + s);
        std::snprintf(digits, sizeof digits, "%04u\r\n", i % 10000);
        text += digits;
    }
    text.resize(bytes);
    return text;
}

std::string HangulLines(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 128);
    for (unsigned i = 0; text.size() < bytes; ++i) {
        for (unsigned s = 0, count = 1 + i * 37 % 60; s < count; ++s)
            AppendSyllable(text, i + s * 13);
        text += "\r\n";
    }
    text.resize(bytes);
    return text;
}

std::string Breaks(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += "\r\n";
    text.resize(bytes);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const char* kind = argc == 4 ? argv[1] : "mixed";
    if (argc == 4) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mixed_text_file [mixed|records|hangul|breaks] MiB PATH\n");
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10) << 20;
    std::string text;
    if (std::strcmp(kind, "mixed") == 0)
        text = KoreanMixedText(bytes);
    else if (std::strcmp(kind, "records") == 0)
        text = Records(bytes);
    else if (std::strcmp(kind, "hangul") == 0)
        text = HangulLines(bytes);
    else if (std::strcmp(kind, "breaks") == 0)
        text = Breaks(bytes);
    else {
        std::fprintf(stderr, "mixed_text_file: no kind %s\n", kind);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}
