#include "MemoLineIndexer.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace {

// Short lines, long lines past a chunk, CR LF pairs, and a NUL where asked.
std::string Text(std::mt19937& random, std::size_t size, std::size_t nulAt) {
    std::string text;
    while (text.size() < size) {
        const auto kind = random() % 10;
        const std::size_t length = kind == 0 ? 40000 : random() % 80;
        text.append(length, static_cast<char>('a' + random() % 26));
        text += kind < 5 ? "\r\n" : kind < 8 ? "\n" : "\r";
    }
    text.resize(size);
    if (nulAt < size)
        text[nulAt] = '\0';
    return text;
}

std::vector<MemoLineIndex::Chunk> AtOnce(std::string_view bytes) {
    MemoLineIndex index(false);
    index.Finish(bytes);
    return index.Chunks();
}

} // namespace

// The bytes arrive in pieces of each size, in memory that moves as it grows (as a file that
// grows while it is read moves its block, and the thread may not have caught up with what was
// read before): the index found behind the reads is the one the whole text gives at once. The
// sanitizer build sees a read of the memory given up.
TEST(MemoLineIndexer, FindsBehindTheReadWhatTheWholeTextGives) {
    const struct {
        const char* name;
        std::size_t size;
        std::size_t piece;
        std::size_t nulAt;
        bool moves;
    } cases[] = {
        {"nothing read", 0, 1, SIZE_MAX, false},
        {"one piece", 100000, 100000, SIZE_MAX, false},
        {"pieces of a byte", 40000, 1, SIZE_MAX, false},
        {"pieces cutting chunks", 1 << 20, 16383, SIZE_MAX, false},
        {"pieces of 2 MiB", 5 << 20, 2 << 20, SIZE_MAX, false},
        {"memory that moves", 1 << 20, 65536, SIZE_MAX, true},
        {"memory that moves often", 1 << 20, 3, SIZE_MAX, true},
        {"a NUL read late", 1 << 20, 65536, 900000, true},
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Text(random, c.size, c.nulAt);
        MemoLineIndexer indexer(false, c.size);
        auto memory = std::make_unique<char[]>(c.moves ? c.piece : c.size + 1);
        std::size_t room = c.moves ? c.piece : c.size + 1;
        for (std::size_t read = 0; read < c.size;) {
            const std::size_t piece = std::min(c.piece, c.size - read);
            if (read + piece > room) {
                indexer.Moving([&] {
                    auto bigger = std::make_unique<char[]>(2 * room);
                    std::copy(memory.get(), memory.get() + read, bigger.get());
                    // What is given up reads as NULs, should the thread still read it.
                    std::fill(memory.get(), memory.get() + room, '\0');
                    memory = std::move(bigger);
                    room *= 2;
                    return memory.get();
                });
            }
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(read),
                      text.begin() + static_cast<std::ptrdiff_t>(read + piece),
                      memory.get() + read);
            read += piece;
            indexer.Read(memory.get(), read);
        }
        const MemoLineIndex index = indexer.Finish(std::string_view(memory.get(), c.size));
        EXPECT_EQ(index.Chunks(), AtOnce(text));
        EXPECT_EQ(index.TextSize(), std::min(c.size, c.nulAt));
    }
}

// A read that fails leaves the indexer unfinished: its thread stops with it.
TEST(MemoLineIndexer, StopsWhenTheReadIsGivenUp) {
    std::mt19937 random(9);
    const std::string text = Text(random, 1 << 20, SIZE_MAX);
    for (const std::size_t read : {std::size_t{0}, std::size_t{1000}, text.size()}) {
        MemoLineIndexer indexer(false, text.size());
        indexer.Read(text.data(), read);
    }
}
