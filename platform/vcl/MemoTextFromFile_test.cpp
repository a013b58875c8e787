// A file's text kept as bytes against the same file decoded whole: random bytes in each code
// page the tests use (invalid and cut sequences, lone CRs and LFs, CR LF, long lines over the
// memo's chunks, UTF-8's paragraph separator), compared in text, lines, positions and copies,
// read in different orders (a copy before any line is read decodes without keeping), then
// edited alike; and in a model, in rows (against Qt's layout), through edits, undo and redo,
// with what was decoded given up between them.
#include "CodePage.h"
#include "CodePageDecoder.h"
#include "MemoModel.h"
#include "MemoReference.h"
#include "MemoTextFromFile.h"
#include "TestDrive.h"
#include "TextFromFile.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr const char* TestedCodePages[] = {"949", "932", "936", "950", "1252", "65001"};

// Lines of random lengths, most short, some longer than a chunk of bytes; characters of the
// code page's ranges, invalid and cut ones among them; breaks of every kind.
std::string RandomText(std::mt19937& random, std::size_t size, bool utf8) {
    std::string bytes;
    while (bytes.size() < size) {
        const unsigned pick = random() % 1000;
        if (pick < 30) {
            static constexpr const char* Breaks[] = {"\n", "\r", "\r\n", "\r\n", "\n\r"};
            bytes += Breaks[random() % std::size(Breaks)];
        } else if (pick < 31) {
            // A line longer than a chunk: ASCII and high bytes, no break.
            for (std::size_t n = 20000 + random() % 30000; n > 0; --n)
                bytes += static_cast<char>(random() % 3 == 0 ? 0x80 + random() % 0x80
                                                             : 0x20 + random() % 0x5F);
        } else if (pick < 33 && utf8) {
            bytes += "\xE2\x80\xA9"; // the paragraph separator
        } else if (pick < 600) {
            bytes += static_cast<char>(0x20 + random() % 0x5F);
        } else {
            bytes += static_cast<char>(0x80 + random() % 0x80);
        }
    }
    return bytes;
}

MemoText KeptAsBytes(std::string_view bytes, const CodePage& codePage) {
    auto block = std::make_shared<MemoBlock>(bytes.size());
    std::memcpy(block->Data(), bytes.data(), bytes.size());
    auto decoder = MemoDecoderFor(codePage);
    EXPECT_TRUE(decoder) << codePage.number;
    return MemoText::FromBytes(std::move(block), bytes.size(), std::move(decoder));
}

MemoText DecodedWhole(std::string_view bytes, const CodePage& codePage) {
    MemoText text;
    text.Assign(TextFromFileBytes(bytes, codePage));
    return text;
}

// The first line that differs, or -1.
int FirstLineApart(const MemoText& kept, const MemoText& whole) {
    for (int line = 0; line < std::min(kept.LineCount(), whole.LineCount()); ++line)
        if (kept.Line(line) != whole.Line(line) || kept.LineStart(line) != whole.LineStart(line))
            return line;
    return kept.LineCount() == whole.LineCount() ? -1
                                                 : std::min(kept.LineCount(), whole.LineCount());
}

// `runs` random files of `least` to `least + spread` bytes in each tested code page, handed
// to `test` with the random numbers that made them: each code page's its own, so that none
// is given another's bytes.
template <typename Test>
void ForEachRandomFile(int runs, std::uint32_t seed, std::size_t least, std::size_t spread,
                       Test&& test) {
    for (const char* number : TestedCodePages) {
        const CodePage codePage = CodePageFromSetting(number);
        std::seed_seq mixed{seed, static_cast<std::uint32_t>(codePage.number)};
        std::mt19937 random(mixed);
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(std::string("code page ") + number + ", run " + std::to_string(run));
            const std::string bytes =
                RandomText(random, least + random() % spread, codePage.number == 65001);
            test(codePage, bytes, random);
        }
    }
}

} // namespace

TEST(MemoTextFromFile, BytesKeptReadAsTheWholeDecode) {
    ForEachRandomFile(
        12, 20261217, 1000, 200 << 10,
        [](const CodePage& codePage, const std::string& bytes, std::mt19937& random) {
            const MemoText whole = DecodedWhole(bytes, codePage);
            // A copy first: every chunk decoded for it and given up again.
            MemoText kept = KeptAsBytes(bytes, codePage);
            ASSERT_EQ(kept.LineCount(), whole.LineCount());
            ASSERT_EQ(kept.Length(), whole.Length());
            ASSERT_TRUE(kept.Text() == whole.Text());
            EXPECT_EQ(FirstLineApart(kept, whole), -1);
            // Positions looked up before any line is read, then a share of a range.
            MemoText fresh = KeptAsBytes(bytes, codePage);
            for (int probe = 0; probe < 200; ++probe) {
                const auto position = static_cast<std::int64_t>(random() % (whole.Length() + 1));
                ASSERT_EQ(fresh.LineAt(position), whole.LineAt(position)) << position;
            }
            const auto from = static_cast<std::int64_t>(random() % (whole.Length() + 1));
            const auto length = static_cast<std::int64_t>(random() % (whole.Length() - from + 1));
            EXPECT_TRUE(fresh.Share(from, length).Text() == whole.Mid(from, length));
            EXPECT_EQ(fresh.LastLineLength(), whole.LastLineLength());
            // Edits alike on both.
            MemoText edited = whole.Share(0, whole.Length());
            for (int edit = 0; edit < 20; ++edit) {
                const auto at = static_cast<std::int64_t>(random() % (edited.Length() + 1));
                const auto cut = static_cast<std::int64_t>(random() % 40);
                const std::u16string text = edit % 3 == 0 ? u"x\ny" : u"가";
                fresh.Replace(at, cut, text);
                edited.Replace(at, cut, text);
            }
            ASSERT_TRUE(fresh.Text() == edited.Text());
            EXPECT_EQ(FirstLineApart(fresh, edited), -1);
        });
}

TEST(MemoTextFromFile, BytesKeptBreakEditUndoAndRedoAsTheWholeDecode) {
    const QFont font = MemoFont();
    constexpr qreal Width = 300;
    ForEachRandomFile(
        4, 4242, 20000, 100 << 10,
        [&font](const CodePage& codePage, const std::string& bytes, std::mt19937& random) {
            // The paragraph separator breaks lines in the memo's text.
            const QString whole =
                Normalised(QString::fromStdU16String(TextFromFileBytes(bytes, codePage)));
            QString reference = whole;
            MemoModel model;
            model.SetFormat(font, Width);
            model.SetText(KeptAsBytes(bytes, codePage));
            ASSERT_EQ(model.MemoLineCount(), Reference(reference, font, Width).count);
            std::vector<QString> undone;
            for (int step = 0; step < 30; ++step) {
                if (step % 5 == 4 && model.CanUndo()) {
                    model.Undo();
                    reference = undone.back();
                    undone.pop_back();
                } else {
                    // Never inside a surrogate pair, where the caret never stands.
                    auto place = [&reference](qsizetype p) {
                        return p < reference.size() && reference[p].isLowSurrogate() ? p + 1 : p;
                    };
                    const qsizetype at =
                        place(static_cast<qsizetype>(random() % (reference.size() + 1)));
                    const qsizetype cut =
                        place(std::min<qsizetype>(reference.size(),
                                                  at + (random() % 3 == 0 ? 3000 : 5))) -
                        at;
                    const QString text = step % 3 == 0 ? "a\nb" : "가";
                    undone.push_back(reference);
                    model.SealUndoStep();
                    model.Replace(at, cut, View(text));
                    reference.replace(at, cut, text);
                }
                model.ForgetDecoded(random() % 2 == 0 ? 0 : 1 << 20);
                ASSERT_TRUE(QString::fromStdU16String(model.PlainText()) == reference) << step;
            }
            EXPECT_EQ(model.MemoLineCount(), Reference(reference, font, Width).count);
            while (model.CanUndo())
                model.Undo();
            EXPECT_TRUE(QString::fromStdU16String(model.PlainText()) == whole);
            model.Redo();
            EXPECT_EQ(
                model.MemoLineCountUpTo(200),
                std::min(
                    200,
                    Reference(QString::fromStdU16String(model.PlainText()), font, Width).count));
        });
}

// A line of megabytes is decoded a part at a time, its bytes given back as it goes: each line
// as the whole decode gives it, where characters of two bytes and invalid ones stand across
// every place a part would end; where characters are of more than one byte, a stretch with no
// two ASCII bytes in a row holds one such place, and a line longer than a part has none at
// all. Copied before it is read (decoded without keeping, its bytes needed again), then read,
// then copied again. The text is mostly valid and its invalid bytes few: iconv decodes from
// one to the line's end, and the address sanitizer checks all of that input at every one.
// A line longer than a chunk of bytes is counted from the search that found its end, not read
// again for its breaks: each way it can end, with a paragraph separator in it or none, and
// lines after it.
TEST(MemoTextFromFile, LineLongerThanAChunkEndsAsTheWholeDecode) {
    const std::string line(40000, 'a');
    const std::string separator = "\xE2\x80\xA9";
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"no break", line},
        {"LF", line + "\n"},
        {"CR", line + "\r"},
        {"CR LF", line + "\r\n"},
        {"LF CR", line + "\n\r"},
        {"LF, then a line", line + "\nnext"},
        {"CR, then a line", line + "\rnext"},
        {"CR LF, then a line", line + "\r\nnext\r\n"},
        {"a separator in it", line + separator + line},
        {"a separator in it, then CR LF", line + separator + line + "\r\nnext"},
        {"a separator at its end", line + separator},
        {"CR LF past the first chunk's end", std::string(16 << 10, 'b') + "\r\n" + line},
        {"LF just past it", std::string((16 << 10) + 1, 'c') + "\nnext"},
        // The first chunk of bytes ends at 16,384.
        {"CR at 16,383, LF at 16,384: CR LF across the first chunk's end",
         std::string((16 << 10) - 1, 'd') + "\r\n" + line},
        {"CR LF at 16,382 and 16,383", std::string((16 << 10) - 2, 'e') + "\r\n" + line},
        {"CR alone at 16,383", std::string((16 << 10) - 1, 'f') + "\r" + line},
        {"LF at 16,383, CR at 16,384", std::string((16 << 10) - 1, 'g') + "\n\r" + line},
        {"CR at 16,383, CR LF at 16,384", std::string((16 << 10) - 1, 'h') + "\r\r\n" + line},
    };
    for (const char* number : {"949", "65001"}) {
        const CodePage codePage = CodePageFromSetting(number);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string("code page ") + number + ", " + row.name);
            const MemoText whole = DecodedWhole(row.bytes, codePage);
            const MemoText kept = KeptAsBytes(row.bytes, codePage);
            ASSERT_EQ(kept.LineCount(), whole.LineCount());
            ASSERT_EQ(kept.Length(), whole.Length());
            EXPECT_EQ(FirstLineApart(kept, whole), -1);
        }
    }
}

TEST(MemoTextFromFile, LongLinesDecodedInPartsAsTheWholeDecode) {
    constexpr std::size_t MiB = 1 << 20;
    constexpr std::size_t Part = 2 * MiB; // as the memo decodes a long line
    for (const char* number : TestedCodePages) {
        SCOPED_TRACE(std::string("code page ") + number);
        const CodePage codePage = CodePageFromSetting(number);
        std::mt19937 random(1218);
        // Hangul, Han and Latin letters in the code page's bytes (what it lacks becomes '?'),
        // each encoded once: glibc encodes some code pages slowly.
        std::vector<std::string> letters;
        for (int i = 0; i < 600; ++i)
            letters.push_back(UnicodeToAnsi(
                std::u16string(1, static_cast<char16_t>(i % 3 == 0   ? 0xAC00 + random() % 11172
                                                        : i % 3 == 1 ? 0x4E00 + random() % 0x5000
                                                                     : 0xC0 + random() % 0x40)),
                codePage));
        // Such letters, with ASCII in `asciiPercent` of the characters.
        auto characters = [&](std::size_t size, unsigned asciiPercent) {
            std::string bytes;
            while (bytes.size() < size) {
                if (random() % 100 < asciiPercent)
                    bytes += static_cast<char>(0x21 + random() % 0x5E);
                else
                    bytes += letters[random() % letters.size()];
            }
            return bytes;
        };
        // A byte from 0x80 before a space is invalid in every tested code page: one at every
        // few bytes around each place a part would end, and now and then elsewhere.
        auto spoil = [&random](std::string& bytes, std::size_t from) {
            for (std::size_t at = Part; at + 16 < bytes.size() - from; at += Part)
                for (std::size_t near = at - 12; near < at + 12; near += 3 + random() % 5)
                    bytes.replace(from + near, 2, "\x81 ");
            for (std::size_t at = from + 4096; at + 2 < bytes.size();
                 at += 200000 + random() % 100000)
                bytes.replace(at, 2, "\x81 ");
        };
        std::string bytes = "first\r\n";
        const std::size_t lineStart = bytes.size();
        bytes += characters(3 * MiB + MiB / 2, 40) + characters(MiB, 0) + characters(MiB / 2, 40);
        spoil(bytes, lineStart);
        bytes += "\r\n";
        bytes += characters(Part + 4096, 0);
        bytes += "\r\nlast";
        const MemoText whole = DecodedWhole(bytes, codePage);
        MemoText kept = KeptAsBytes(bytes, codePage);
        ASSERT_EQ(kept.LineCount(), whole.LineCount());
        EXPECT_TRUE(kept.Mid(3, 3 * MiB) == whole.Mid(3, 3 * MiB));
        EXPECT_EQ(FirstLineApart(kept, whole), -1);
        EXPECT_TRUE(kept.Text() == whole.Text());
    }
}

// Through the file: a file big enough to be kept as bytes, cut at its NUL, and a small one
// decoded whole, each as TextFromFileBytes gives it.
TEST(MemoTextFromFile, ReadsBigFilesAsBytesAndCutsThemAtTheirNul) {
    const CodePage codePage = CodePageFromSetting("949");
    std::mt19937 random(17);
    constexpr std::size_t Big = CodePageDecoder::PaysFrom + (1 << 20); // kept as its bytes
    const struct {
        const char* name;
        std::size_t size;
        std::size_t nulAt; // npos: none
    } cases[] = {
        {"small", 5000, std::string::npos},
        {"big", Big, std::string::npos},
        {"big, a NUL inside", Big, 3 << 20},
        {"big, a NUL first", Big, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = RandomText(random, c.size, false);
        if (c.nulAt != std::string::npos)
            bytes[c.nulAt] = '\0';
        TestDrive drive;
        drive.Write("test2.txt", bytes);
        const std::optional<MemoText> text = ReadMemoText("C:\\test2.txt", 64 << 20, codePage);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->Text() == TextFromFileBytes(bytes, codePage));
        EXPECT_FALSE(
            ReadMemoText("C:\\test2.txt", static_cast<std::int64_t>(bytes.size()) - 1, codePage))
            << "a file past the capacity was read";
    }
}

// A charset that has U+2029 elsewhere than in UTF-8 (GB18030, in four bytes the table does not
// know) would break lines where the bytes show none: it is decoded whole. Every tested code
// page is kept as bytes.
TEST(MemoTextFromFile, KeepsBytesOnlyWhereLinesShowOnThem) {
    for (const char* number : TestedCodePages) {
        const auto decoder = MemoDecoderFor(CodePageFromSetting(number));
        ASSERT_TRUE(decoder) << number;
        // No character of theirs holds a space's byte: runs of spaces show on the bytes.
        EXPECT_TRUE(decoder->SpacesAlone()) << number;
    }
    EXPECT_EQ(MemoDecoderFor(CodePageFromSetting("65001"))->ParagraphSeparator(), "\xE2\x80\xA9");
    EXPECT_EQ(MemoDecoderFor(CodePageFromSetting("949"))->ParagraphSeparator(), "");
    EXPECT_FALSE(MemoDecoderFor(CodePage{54936, "GB18030"}));
}

int main(int argc, char** argv) {
    // Rows need fonts: a GUI application, offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
