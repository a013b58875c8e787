// Writes the benchmarks' mixed text of a given size to a file: short lines, a tenth of them
// in Hangul (code page 949), every fiftieth wrapping to about six rows in the memo.
//     mixed_text_file MiB PATH
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mixed_text_file MiB PATH\n");
        return 2;
    }
    const std::string text = KoreanMixedText(std::strtoull(argv[1], nullptr, 10) << 20);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}
