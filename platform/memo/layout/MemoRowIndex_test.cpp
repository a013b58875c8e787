#include "MemoRowIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// The plain form of what the index keeps: each line's rows, -1 where not known.
using Plain = std::vector<int>;

// Every question the index answers, asked of it and of the plain form.
void ExpectSame(const MemoRowIndex& index, const Plain& plain, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(index.Lines(), static_cast<int>(plain.size()));
    std::int64_t known = 0;
    int unknown = 0;
    for (const int rows : plain) {
        known += std::max(0, rows);
        unknown += rows < 0 ? 1 : 0;
    }
    EXPECT_EQ(index.KnownRows(), known);
    EXPECT_EQ(index.UnknownLines(), unknown);
    const auto first = std::find_if(plain.begin(), plain.end(), [](int rows) { return rows < 0; });
    const int firstUnknown = static_cast<int>(first - plain.begin());
    MemoRowIndex::Bounds bounds;
    EXPECT_EQ(index.FirstUnknown(&bounds), firstUnknown);
    const std::int64_t before = std::accumulate(plain.begin(), first, std::int64_t{0});
    EXPECT_LE(bounds.least, before);
    EXPECT_GE(bounds.most, before);
    std::int64_t row = 0;
    for (int line = 0; line < static_cast<int>(plain.size()); ++line) {
        EXPECT_EQ(index.Rows(line), plain[static_cast<std::size_t>(line)]) << "line " << line;
        EXPECT_EQ(index.RowsBefore(line), row) << "line " << line;
        for (int r = 0; r < plain[static_cast<std::size_t>(line)]; ++r, ++row)
            EXPECT_EQ(index.LineOfRow(row), (MemoRowPlace{line, r})) << "row " << row;
    }
    EXPECT_EQ(index.RowsBefore(index.Lines()), known);
}

void ReplacePlain(Plain& plain, int first, int removed, int inserted) {
    plain.erase(plain.begin() + first, plain.begin() + first + removed);
    plain.insert(plain.begin() + first, static_cast<std::size_t>(inserted), -1);
}

// Rows known for every `step`th line of [from, to), as a count down the text would find them.
void Know(MemoRowIndex& index, Plain& plain, int from, int to, int step) {
    for (int line = from; line < to; line += step) {
        const int rows = 1 + line % 5;
        index.SetRows(line, rows);
        plain[static_cast<std::size_t>(line)] = rows;
    }
}

struct Edit {
    const char* name;
    int lines;    // of the text before
    int knowStep; // every so many lines' rows known before the edit
    int first;
    int removed;
    int inserted;
};

class RowIndexEdit : public ::testing::TestWithParam<Edit> {};

// Edits where blocks meet and split: the rows of the lines the edit did not touch stay theirs.
TEST_P(RowIndexEdit, KeepsTheRowsOfTheLinesNotTouched) {
    const Edit& edit = GetParam();
    MemoRowIndex index;
    index.Reset(edit.lines);
    Plain plain(static_cast<std::size_t>(edit.lines), -1);
    Know(index, plain, 0, edit.lines, edit.knowStep);
    ExpectSame(index, plain, "before");
    index.Replace(edit.first, edit.removed, edit.inserted);
    ReplacePlain(plain, edit.first, edit.removed, edit.inserted);
    ExpectSame(index, plain, "after");
    // The lines that came in are known once broken, and the rows after them found again.
    Know(index, plain, edit.first, edit.first + edit.inserted, 1);
    ExpectSame(index, plain, "the new lines known");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RowIndexEdit,
    ::testing::Values(Edit{"keystroke", 10, 1, 4, 1, 1}, Edit{"line_break_typed", 10, 1, 4, 1, 2},
                      Edit{"lines_joined", 10, 1, 3, 3, 1},
                      Edit{"keystroke_in_an_unknown_block", 3000, 7, 1500, 1, 1},
                      Edit{"across_a_block_edge", 3000, 3, 1020, 10, 1},
                      Edit{"across_many_blocks", 10000, 2, 5, 9990, 1},
                      Edit{"a_block_grown_past_twice_its_size", 1500, 1, 700, 1, 2000},
                      Edit{"paste_of_many_lines_into_one", 1, 1, 0, 1, 5000},
                      Edit{"at_the_last_line", 2049, 1, 2048, 1, 3},
                      Edit{"everything_replaced", 4096, 1, 0, 4096, 1}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

// A big edit moves lines out and others in with their rows; only the edges, which the edit cuts
// and joins, are unknown. Put back, the lines have their rows again.
TEST(RowIndex, AMovedEditTakesAndGivesRows) {
    MemoRowIndex index;
    index.Reset(5000);
    Plain plain(5000, -1);
    Know(index, plain, 0, 5000, 1);
    MemoRowIndex in;
    in.Reset(4);
    in.SetRows(1, 7);
    in.SetRows(2, 8);
    MemoRowIndex::Edit edit = index.Prepare(100, 4000, in);
    index.Commit(edit);
    MemoRowIndex taken = std::move(edit).Taken();
    Plain out(plain.begin() + 100, plain.begin() + 4100);
    out.front() = out.back() = -1;
    ExpectSame(taken, out, "taken");
    ReplacePlain(plain, 100, 4000, 4);
    plain[101] = 7;
    plain[102] = 8;
    ExpectSame(index, plain, "moved in");

    MemoRowIndex::Edit back = index.Prepare(100, 4, taken);
    index.Commit(back);
    ReplacePlain(plain, 100, 4, 4000);
    std::copy(out.begin() + 1, out.end() - 1, plain.begin() + 101);
    ExpectSame(index, plain, "put back");
    Plain again{-1, 7, 8, -1};
    ExpectSame(std::move(back).Taken(), again, "taken again");
}

// Prepared and dropped, as when the text's own edit fails: the index is as it was.
TEST(RowIndex, APreparedEditNotCommittedChangesNothing) {
    MemoRowIndex index;
    index.Reset(3000);
    Plain plain(3000, -1);
    Know(index, plain, 0, 3000, 2);
    MemoRowIndex in;
    in.Reset(3);
    { const MemoRowIndex::Edit dropped = index.Prepare(10, 2500, 40); }
    { const MemoRowIndex::Edit dropped = index.Prepare(5, 1, in); }
    ExpectSame(index, plain, "after two prepared edits");
}

// A count going down the text from a line: it sees each line's rows, skips whole blocks whose
// rows are all known, and what it sets reaches the totals once it is done.
TEST(RowIndex, AWalkSeesAndSetsEachLinesRows) {
    MemoRowIndex index;
    index.Reset(5000);
    Plain plain(5000, -1);
    Know(index, plain, 0, 2048, 1);    // two whole blocks known
    Know(index, plain, 3000, 3100, 7); // a few further on
    {
        MemoRowIndex::Walk walk(index, 1000);
        EXPECT_EQ(walk.Line(), 1000);
        while (!walk.AtEnd()) {
            const int line = walk.Line();
            std::int64_t rows = 0;
            if (const int known = walk.KnownRun(rows); known > 1) {
                // A whole block, all known: its rows at once.
                EXPECT_EQ(line % 1024, 0) << "line " << line;
                EXPECT_EQ(rows, std::accumulate(plain.begin() + line, plain.begin() + line + known,
                                                std::int64_t{0}));
                walk.Skip(known);
                continue;
            }
            EXPECT_EQ(walk.Rows(), plain[static_cast<std::size_t>(line)]) << "line " << line;
            if (walk.Rows() < 0 && line % 3 == 0) {
                walk.SetRows(2);
                plain[static_cast<std::size_t>(line)] = 2;
            }
            walk.Skip(1);
        }
        EXPECT_EQ(walk.Line(), 5000);
    }
    ExpectSame(index, plain, "after the walk");
}

// Random edits and counts against the plain form, many crossing blocks.
TEST(RowIndex, RandomEditsMatchThePlainForm) {
    std::mt19937 random(7);
    MemoRowIndex index;
    index.Reset(1);
    Plain plain{-1};
    for (int step = 0; step < 400; ++step) {
        const int lines = static_cast<int>(plain.size());
        auto pick = [&](int below) {
            return static_cast<int>(random() % static_cast<unsigned>(std::max(1, below)));
        };
        const int first = pick(lines);
        switch (pick(4)) {
        case 0: {
            const int removed = 1 + pick(std::min(lines - first, 3000));
            const int inserted = 1 + pick(random() % 4 == 0 ? 3000 : 3);
            index.Replace(first, removed, inserted);
            ReplacePlain(plain, first, removed, inserted);
            break;
        }
        case 1:
            Know(index, plain, first, std::min(lines, first + pick(2500)), 1 + pick(3));
            break;
        case 2:
            index.SetRows(first, -1);
            plain[static_cast<std::size_t>(first)] = -1;
            break;
        default:
            index.Replace(first, 1, 1);
            ReplacePlain(plain, first, 1, 1);
            break;
        }
        if (step % 40 == 0)
            ExpectSame(index, plain, "step " + std::to_string(step));
    }
    ExpectSame(index, plain, "the end");
}

} // namespace
