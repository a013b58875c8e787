#include "MemoLongLineRows.h"

#include "MemoUnits.h"

#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t HashedBlock = 4096;

// A hash of a block in four lanes of eight bytes, multiplied and mixed, which the processor
// works on side by side, twice as fast as the standard library's one lane: a whole line is
// hashed when a long line is first seen, or changed with no edit told. It only tells an
// edited block from an unchanged one.
std::size_t HashOf(std::u16string_view block) {
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t size = block.size() * sizeof(char16_t);
    auto mix = [](std::uint64_t lane, const unsigned char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        lane = (lane ^ word) * Multiplier;
        return lane ^ (lane >> 29);
    };
    std::uint64_t a = 1, b = 2, c = 3, d = 4;
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        a = mix(a, bytes + at);
        b = mix(b, bytes + at + 8);
        c = mix(c, bytes + at + 16);
        d = mix(d, bytes + at + 24);
    }
    std::uint64_t hash = size;
    for (; at < size; ++at)
        hash = (hash ^ bytes[at]) * Multiplier;
    for (const std::uint64_t lane : {a, b, c, d})
        hash = (hash ^ lane) * Multiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// Whether the character whose unit is at `at` (either of a pair) has a script of its own,
// which it gives the characters of none after it: not a mark, a digit, a space.
QChar::Script OwnScript(MemoLineStretches& line, std::size_t at) {
    char32_t code = line[at];
    if (QChar::isHighSurrogate(code) && at + 1 < line.size() && QChar::isLowSurrogate(line[at + 1]))
        code = QChar::surrogateToUcs4(line[at], line[at + 1]);
    else if (QChar::isLowSurrogate(code) && at > 0 && QChar::isHighSurrogate(line[at - 1]))
        code = QChar::surrogateToUcs4(line[at - 1], line[at]);
    const QChar::Script script = QChar::script(code);
    return script > QChar::Script_Common ? script : QChar::Script_Common;
}

// The script of the last character before `at` of a script of its own: Common where none is.
QChar::Script ScriptBefore(MemoLineStretches& line, std::size_t at) {
    for (; at > 0; --at)
        if (const QChar::Script script = OwnScript(line, at - 1); script != QChar::Script_Common)
            return script;
    return QChar::Script_Common;
}

// The first character from `at` on of a script of its own, or the line's end.
std::size_t FirstOfOwnScript(MemoLineStretches& line, std::size_t at) {
    while (at < line.size() && OwnScript(line, at) == QChar::Script_Common)
        ++at;
    return at;
}

// Whether the characters of no script of their own next to a change of a line, which now
// holds `head` units as they were and from `tail` on the rest as they were, take the script
// they took: before it (`head`) and after it (`tail`).
struct ScriptsKept {
    bool head = false;
    bool tail = false;
};

ScriptsKept ScriptsKeptBy(MemoLineStretches& line, std::size_t head, std::int64_t tail,
                          std::int64_t delta) {
    // A character of no script of its own takes the script of the last one before it that
    // has one, or where none has, of the first one after it: next to the change, such
    // characters may take another script now, and be drawn in another font. After it, up to
    // its first character of a script of its own, where nothing was removed and the script
    // before them stays the one before the change; before it, where no character before it
    // has one, only where nothing was removed and nothing of a script of its own put in.
    const auto oldTail = static_cast<std::size_t>(tail - delta);
    const std::size_t removed = oldTail - std::min(head, oldTail);
    const QChar::Script scriptBefore = ScriptBefore(line, head);
    const QChar::Script scriptAfter = ScriptBefore(line, static_cast<std::size_t>(tail));
    ScriptsKept kept;
    kept.head = scriptBefore != QChar::Script_Common ||
                (removed == 0 && scriptAfter == QChar::Script_Common);
    kept.tail = removed == 0 && scriptAfter == scriptBefore;
    return kept;
}

std::size_t BlocksOf(MemoLineStretches& line) {
    return (line.size() + HashedBlock - 1) / HashedBlock;
}

// The hash of a line's block of HashedBlock characters, the `index`th counted from its start,
// or from its end.
std::size_t BlockHash(MemoLineStretches& line, std::size_t index, bool fromEnd) {
    const std::size_t done = index * HashedBlock;
    const std::size_t length = std::min(HashedBlock, line.size() - done);
    return HashOf(line.Stretch(fromEnd ? line.size() - done - length : done, length));
}

// Hashes of a line's blocks, counted from its start, and from its end: where an edit changed
// a long line is found by them, without a copy of the old text.
std::vector<std::size_t> BlockHashes(MemoLineStretches& line, bool fromEnd) {
    std::vector<std::size_t> hashes;
    hashes.reserve(BlocksOf(line));
    for (std::size_t block = 0; block < BlocksOf(line); ++block)
        hashes.push_back(BlockHash(line, block, fromEnd));
    return hashes;
}

} // namespace

void MemoLongLineRows::Forget() {
    lastLong_ = Kept();
    others_.clear();
}

int MemoLongLineRows::RowsOf(MemoRowBreaker& breaker, MemoLineStretches& line, std::int64_t limit,
                             LineKey key) {
    if (line.size() <= static_cast<std::size_t>(MemoRowBreaker::LongLineUnits))
        return breaker.RowsOf(line, limit);
    if (breaker.SurelyOneRow(line))
        return 1;
    // Told by widths only where the line's rows are not being broken already (the kept line,
    // maybe edited, where it stands): there its rows answer sooner.
    const bool kept = KnowsOf({key.line, line.size(), key.version});
    if (!kept && limit < INT32_MAX && breaker.SurelyHasRows(line, limit))
        return -1;
    bool complete = false;
    const std::vector<int>& starts = RowStartsOf(breaker, line, {limit, -1}, complete, key);
    return complete ? static_cast<int>(starts.size()) : -1;
}

void MemoLongLineRows::LayOut(MemoRowBreaker& breaker, QTextLayout& layout, LineKey key) {
    const QString preedit = layout.preeditAreaText();
    if (breaker.RowWidth() <= 0 || layout.text().size() + preedit.size() <=
                                       static_cast<qsizetype>(MemoRowBreaker::LongLineUnits)) {
        breaker.LayOut(layout);
        return;
    }
    // A long line: its rows found a stretch at a time, on the text as drawn (with the preedit
    // in it), then given to Qt's layout one by one.
    const QString drawn = MemoRowBreaker::DrawnText(layout);
    MemoLineStretches line(UnitsOf(drawn));
    breaker.LayOutRows(layout, RowStartsOf(breaker, line, preedit.isEmpty() ? key : LineKey{}),
                       true);
}

const std::vector<int>& MemoLongLineRows::RowStartsOf(MemoRowBreaker& breaker,
                                                      MemoLineStretches& line, LineKey key) {
    bool complete = false;
    return RowStartsOf(breaker, line, {INT32_MAX, -1}, complete, key);
}

const std::vector<int>& MemoLongLineRows::RowStartsOf(MemoRowBreaker& breaker,
                                                      MemoLineStretches& line, Wanted wanted,
                                                      bool& complete, LineKey key) {
    const std::uint64_t version = key.version;
    const VersionedLine asked{key.line, line.size(), version};
    if (version != 0 && KeptLine() != asked) {
        const auto other = std::find_if(others_.begin(), others_.end(),
                                        [&](const Kept& kept) { return kept.known == asked; });
        if (other != others_.end()) {
            std::swap(lastLong_, *other);
            // The one it took the place of is now the most recent of the others.
            std::rotate(other, other + 1, others_.end());
        }
    }
    const bool known = version != 0 && KeptLine() == asked && !lastLong_.broken.empty();
    // The line a composed one was made of, asked for again: the composing taken back.
    if (!known && version != 0 && edit_.after != asked && KeptComposed() &&
        lastLong_.composedOf.before == asked)
        edit_ = Undone(lastLong_.composedOf);
    // Else the kept line as an edit told of it left it, or known by its length and the
    // hashes of its blocks: another line of the same length and hashes would have to be made
    // on purpose.
    const bool told = !known && version != 0 && edit_.after == asked &&
                      edit_.before == KeptLine() && !lastLong_.broken.empty();
    // A line of a text that a version names is hashed only if asked (HashFurther), as its
    // owner tells every change: first seen, there is nothing to compare it with yet, and
    // opening a file of one line would hash all of it twice before it is drawn; nor where the
    // kept line has no hashes to compare it with, or is another line.
    const bool firstSight = lastLong_.broken.empty();
    const bool hashedLater =
        version != 0 &&
        (firstSight ||
         (!known && !told && (lastLong_.heads.empty() || lastLong_.known.line != key.line)));
    std::vector<std::size_t> heads;
    if (!known && !told && !hashedLater)
        heads = BlockHashes(line, false);
    if (!known && (told || firstSight || hashedLater || lastLong_.known.size != line.size() ||
                   lastLong_.heads != heads)) {
        KeepLine(breaker, line, told, hashedLater, std::move(heads));
        if (composing_.after == asked)
            lastLong_.composedOf = composing_;
    }
    edit_ = {};
    composing_ = {};
    lastLong_.known = asked;
    BreakFurther(breaker, line, wanted);
    complete = lastLong_.complete;
    return lastLong_.wideSpaces ? lastLong_.starts : lastLong_.broken;
}

void MemoLongLineRows::KeepLine(MemoRowBreaker& breaker, MemoLineStretches& line, bool told,
                                bool hashedLater, std::vector<std::size_t> heads) {
    Kept kept;
    kept.known.size = line.size();
    // An edit told of leaves the hashes on both sides of it: the rest are still to come.
    kept.hashesPending = hashedLater || (told && lastLong_.hashesPending);
    if (!told && !hashedLater)
        kept.tails = BlockHashes(line, true);
    // Where the kept line had no wide run of spaces, an edit told of can make one only
    // around itself.
    kept.wideSpaces = told && !lastLong_.wideSpaces
                          ? breaker.HasWideSpaces(line, edit_.offset, edit_.offset + edit_.inserted)
                          : breaker.HasWideSpaces(line);
    if (!lastLong_.broken.empty() &&
        line.size() > static_cast<std::size_t>(MemoRowBreaker::LongLineUnits))
        CarryRows(line, UnchangedOf(line, told, heads, kept.tails), kept);
    kept.heads = std::move(heads);
    // A line of a model's text, not composed, that another takes the place of is kept aside.
    const std::uint64_t version = lastLong_.known.version;
    if (!told && version != 0 && (version & MemoRowBreaker::ComposedVersions) == 0 &&
        !lastLong_.broken.empty()) {
        if (others_.size() >= KeptOthers)
            others_.erase(others_.begin());
        others_.push_back(std::move(lastLong_));
    }
    lastLong_ = std::move(kept);
    // The check of the advances against Qt samples how the font shapes a line's letters;
    // a line edited as told is still the line checked, and checking it again would lay
    // out a stretch of it with Qt on every keystroke.
    if (!told)
        breaker.CheckAdvancesAgain();
}

MemoLongLineRows::Unchanged MemoLongLineRows::UnchangedOf(MemoLineStretches& line, bool told,
                                                          std::vector<std::size_t>& heads,
                                                          std::vector<std::size_t>& tails) const {
    if (told) {
        const std::size_t sameTail = (line.size() - edit_.offset - edit_.inserted) / HashedBlock;
        // The blocks the edit left where they were keep their hashes.
        heads.assign(lastLong_.heads.begin(),
                     lastLong_.heads.begin() +
                         static_cast<std::ptrdiff_t>(
                             std::min(lastLong_.heads.size(), edit_.offset / HashedBlock)));
        tails.assign(lastLong_.tails.begin(),
                     lastLong_.tails.begin() +
                         static_cast<std::ptrdiff_t>(std::min(lastLong_.tails.size(), sameTail)));
        return {edit_.offset, static_cast<std::int64_t>(edit_.offset + edit_.inserted)};
    }
    std::size_t same = 0;
    while (same < heads.size() && same < lastLong_.heads.size() &&
           heads[same] == lastLong_.heads[same] &&
           (same + 1) * HashedBlock <= std::min(line.size(), lastLong_.known.size))
        ++same;
    std::size_t sameTail = 0;
    while (sameTail < tails.size() && sameTail < lastLong_.tails.size() &&
           tails[sameTail] == lastLong_.tails[sameTail])
        ++sameTail;
    return {same * HashedBlock, static_cast<std::int64_t>(line.size()) -
                                    static_cast<std::int64_t>(sameTail * HashedBlock)};
}

void MemoLongLineRows::CarryRows(MemoLineStretches& line, Unchanged unchanged, Kept& kept) {
    const auto delta =
        static_cast<std::int64_t>(line.size()) - static_cast<std::int64_t>(lastLong_.known.size);
    const ScriptsKept scripts = ScriptsKeptBy(line, unchanged.head, unchanged.tail, delta);
    // Kept up to the row before the one the change starts in (a row's end depends on the
    // character after it); the old starts in the text the change left after it, moved, are
    // where the rows may fall back into step.
    // The old starts move over rather than being copied: a long line has a row every hundred
    // characters or so, and this runs on every keystroke in it.
    std::vector<int>& old = lastLong_.broken;
    auto moveInto = [&](const std::vector<int>& starts, std::vector<int>& moved) {
        const auto from = std::lower_bound(starts.begin(), starts.end(), unchanged.tail - delta);
        moved.resize(static_cast<std::size_t>(starts.end() - from));
        std::transform(from, starts.end(), moved.begin(),
                       [&](int start) { return static_cast<int>(start + delta); });
    };
    // Those after the change of the rows found, or where none was found that far, the old
    // ones to rejoin; never the two, which may have rows between them unknown. With them the
    // piece ends they were found with.
    moveInto(old, kept.rejoin);
    // What RowsEdited tells of the edit: the row it starts in, among the rows it had.
    kept.rejoinRow = old.size() - kept.rejoin.size();
    const auto editRow = std::upper_bound(old.begin(), old.end(), static_cast<int>(unchanged.head));
    kept.edited.known = true;
    kept.edited.editRow = static_cast<int>(std::max<std::ptrdiff_t>(0, editRow - old.begin() - 1));
    kept.edited.oldRows =
        lastLong_.complete && !lastLong_.wideSpaces ? static_cast<int>(old.size()) : -1;
    kept.edited.end = static_cast<int>(unchanged.tail);
    kept.edited.rowsMatch = !kept.rejoin.empty() && !lastLong_.wideSpaces && !kept.wideSpaces;
    std::size_t endsTo = lastLong_.pieces.Scanned();
    if (lastLong_.complete) {
        kept.rejoinComplete = true;
        moveInto(lastLong_.pieces.Ends(), kept.rejoinEnds);
    } else if (kept.rejoin.empty()) {
        moveInto(lastLong_.rejoin, kept.rejoin);
        kept.rejoinComplete = lastLong_.rejoinComplete;
        moveInto(lastLong_.rejoinEnds, kept.rejoinEnds);
        endsTo = lastLong_.rejoinEndsTo;
    } else {
        moveInto(lastLong_.pieces.Ends(), kept.rejoinEnds);
    }
    kept.rejoinEndsTo = static_cast<std::size_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(endsTo) + delta));
    if (!scripts.tail) {
        const auto own =
            static_cast<int>(FirstOfOwnScript(line, static_cast<std::size_t>(unchanged.tail)));
        const auto from = std::lower_bound(kept.rejoin.begin(), kept.rejoin.end(), own);
        kept.rejoinRow += static_cast<std::size_t>(from - kept.rejoin.begin());
        kept.rejoin.erase(kept.rejoin.begin(), from);
        if (kept.rejoin.empty())
            kept.rejoinComplete = false;
    }
    const auto unchangedHead = static_cast<int>(unchanged.head);
    auto resume =
        scripts.head ? std::upper_bound(old.begin(), old.end(), unchangedHead) : old.begin();
    resume = resume - old.begin() >= 2 ? resume - 2 : old.begin();
    old.erase(resume, old.end());
    kept.broken = std::move(old);
    kept.pieces = std::move(lastLong_.pieces);
    kept.pieces.ChangedFrom(line, static_cast<std::size_t>(unchangedHead));
}

bool MemoLongLineRows::HashFurther(MemoLineStretches& line, LineKey key, std::size_t units) {
    Kept& kept = lastLong_;
    if (!HashesPending() || key.version == 0 ||
        kept.known != VersionedLine{key.line, line.size(), key.version})
        return false;
    const std::size_t blocks = BlocksOf(line);
    for (std::size_t left = std::max<std::size_t>(1, units / HashedBlock); left > 0; --left) {
        if (kept.heads.size() < blocks)
            kept.heads.push_back(BlockHash(line, kept.heads.size(), false));
        else if (kept.tails.size() < blocks)
            kept.tails.push_back(BlockHash(line, kept.tails.size(), true));
        else
            break;
    }
    kept.hashesPending = kept.heads.size() < blocks || kept.tails.size() < blocks;
    return kept.hashesPending;
}

char32_t MemoLongLineRows::ScriptGiver(MemoLineStretches& line, LineKey key, std::size_t from,
                                       std::size_t to) {
    if (lastLong_.broken.empty() || key.version == 0 ||
        KeptLine() != VersionedLine{key.line, line.size(), key.version} || from >= to)
        return 0;
    lastLong_.pieces.ScanTo(line, to);
    return lastLong_.pieces.ScriptGiver(line, from, to);
}

void MemoLongLineRows::BreakFurther(MemoRowBreaker& breaker, MemoLineStretches& line,
                                    Wanted wanted) {
    Kept& kept = lastLong_;
    const bool wasComplete = kept.complete;
    // A line with wide runs of spaces is broken whole, as the ends of its pieces need.
    auto done = [&] { return kept.complete || (!kept.wideSpaces && wanted.MetBy(kept.broken)); };
    while (!done()) {
        // From the last start known, which the stretches give again as their first.
        int from = 0;
        if (!kept.broken.empty()) {
            from = kept.broken.back();
            kept.broken.pop_back();
        }
        int joinedAt = -1;
        const bool ended = breaker.StretchStarts(
            line, kept.pieces, from,
            [&](int start) {
                if (!std::binary_search(kept.rejoin.begin(), kept.rejoin.end(), start))
                    return false;
                joinedAt = start;
                return true;
            },
            [&](const std::vector<int>& starts) {
                return !kept.wideSpaces && wanted.MetBy(starts);
            },
            kept.broken);
        if (joinedAt >= 0) {
            // In step again: the old rows from there on, as far as they were known, but for
            // the rows around the first piece end apart, broken again from the row before it.
            const std::size_t apart =
                FirstEndApart(breaker, line, static_cast<std::size_t>(joinedAt));
            const auto first = std::upper_bound(kept.rejoin.begin(), kept.rejoin.end(), joinedAt);
            // The same row as before the edit, where the old row that starts there had as many
            // rows before it.
            const std::size_t row = kept.broken.size() - 1;
            if (kept.edited.known && kept.edited.rowsMatch && kept.edited.inStepAt < 0 &&
                kept.rejoinRow + static_cast<std::size_t>(first - kept.rejoin.begin()) - 1 == row)
                kept.edited.inStepAt = static_cast<int>(row);
            const auto last = apart >= line.size() ? kept.rejoin.end()
                                                   : std::lower_bound(first, kept.rejoin.end(),
                                                                      static_cast<int>(apart) - 1);
            kept.broken.insert(kept.broken.end(), first, last);
            if (last == kept.rejoin.end()) {
                kept.complete = kept.rejoinComplete;
                kept.rejoin = {};
                kept.rejoinEnds = {};
                kept.rejoinComplete = false;
            } else {
                kept.rejoinRow += static_cast<std::size_t>(last - kept.rejoin.begin());
                kept.rejoin.erase(kept.rejoin.begin(), last);
            }
        } else if (ended) {
            kept.complete = true;
        }
    }
    if (kept.complete && !wasComplete) {
        kept.rejoin = {};
        kept.rejoinEnds = {};
        if (kept.wideSpaces) {
            kept.starts = kept.broken;
            breaker.AddPieceEnds(line, kept.starts);
        }
    }
}

std::size_t MemoLongLineRows::FirstEndApart(const MemoRowBreaker& breaker, MemoLineStretches& line,
                                            std::size_t from) {
    Kept& kept = lastLong_;
    const std::size_t known = std::min(line.size(), kept.rejoinEndsTo);
    auto old =
        std::lower_bound(kept.rejoinEnds.begin(), kept.rejoinEnds.end(), static_cast<int>(from));
    for (std::size_t at = from; at < known;) {
        const std::size_t to = std::min(known, at + MemoPieceEnds::Length);
        kept.pieces.ScanTo(line, to);
        const std::vector<int>& ends = kept.pieces.Ends();
        auto own = std::lower_bound(ends.begin(), ends.end(), static_cast<int>(at));
        for (;;) {
            const bool ownIn = own != ends.end() && *own < static_cast<int>(to);
            const bool oldIn = old != kept.rejoinEnds.end() && *old < static_cast<int>(to);
            if (!ownIn && !oldIn)
                break;
            if (ownIn && oldIn && *own == *old) {
                ++own;
                ++old;
                continue;
            }
            const int end = !oldIn || (ownIn && *own < *old) ? *own++ : *old++;
            // A run of spaces wider than a row ends its rows where the pieces' glyphs make them.
            if (kept.wideSpaces || breaker.EndMatters(line, static_cast<std::size_t>(end)))
                return static_cast<std::size_t>(end);
        }
        at = to;
    }
    return known < line.size() ? known : SIZE_MAX;
}

void MemoLongLineRows::LineEdited(VersionedLine before, VersionedLine after, std::size_t offset,
                                  std::size_t inserted) {
    composing_ = {};
    Tell({before, after, offset, inserted});
}

void MemoLongLineRows::LinesChanged(int first, int removed, int inserted, std::uint64_t from,
                                    std::uint64_t to) {
    // A line the change left alone is the same line in the new text, moved by the lines it
    // added; one it touched is known no more (but as an edit told of it says). A composed
    // line keeps its own version, and moves with the line it was composed of.
    auto follow = [&](VersionedLine& line) {
        const bool composed = (line.version & MemoRowBreaker::ComposedVersions) != 0;
        if (line.line < 0 || (!composed && (line.version == 0 || line.version != from)))
            return;
        if (line.line >= first + removed)
            line.line += inserted - removed;
        else if (line.line >= first)
            return;
        if (!composed)
            line.version = to;
    };
    // Every key alike, so that those that were the same stay so.
    for (Edit* edit : {&lastLong_.composedOf, &edit_, &composing_}) {
        follow(edit->before);
        follow(edit->after);
    }
    follow(lastLong_.known);
    for (Kept& other : others_)
        follow(other.known);
    // Those the change touched are of no use any more.
    std::erase_if(others_, [&](const Kept& other) { return other.known.version != to; });
}

void MemoLongLineRows::LineComposed(VersionedLine line, VersionedLine composed, std::size_t offset,
                                    std::size_t inserted) {
    const Edit edit{line, composed, offset, inserted};
    Tell(edit);
    composing_ = Fits(edit) ? edit : Edit{};
}

bool MemoLongLineRows::Fits(const Edit& edit) {
    return edit.before.version != 0 && edit.after.version != 0 && edit.offset <= edit.after.size &&
           edit.inserted <= edit.after.size - edit.offset &&
           edit.after.size - edit.inserted <= edit.before.size;
}

void MemoLongLineRows::Tell(const Edit& edit) {
    // Only the kept line's edit is of use, and only till a line is asked for.
    const VersionedLine kept = KeptLine();
    Edit told;
    if (Fits(edit) && !lastLong_.broken.empty()) {
        if (edit.before == kept)
            told = edit;
        else if (edit_.before == kept && edit_.after == edit.before)
            told = Then(edit_, edit);
        else if (KeptComposed() && lastLong_.composedOf.before == edit.before)
            told = Then(Undone(lastLong_.composedOf), edit);
    }
    // An edit of another line leaves the one told of the kept line (LinesChanged moves it).
    if (told.before.version != 0 || edit.before == edit_.after)
        edit_ = told;
}

MemoLongLineRows::Edit MemoLongLineRows::Then(const Edit& first, const Edit& second) {
    // What neither touched: the units before both, and as many at the end as both left.
    const std::size_t offset = std::min(first.offset, second.offset);
    const std::size_t tail = std::min(first.after.size - first.offset - first.inserted,
                                      second.after.size - second.offset - second.inserted);
    return {first.before, second.after, offset, second.after.size - offset - tail};
}

MemoLongLineRows::Edit MemoLongLineRows::Undone(const Edit& edit) {
    const std::size_t tail = edit.after.size - edit.offset - edit.inserted;
    return {edit.after, edit.before, edit.offset, edit.before.size - edit.offset - tail};
}

MemoLongLineRows::EditedRows MemoLongLineRows::RowsEdited(MemoRowBreaker& breaker,
                                                          MemoLineStretches& line, LineKey key,
                                                          std::int64_t limit) {
    // Asked for, the line takes in the edit told of it.
    bool complete = false;
    RowStartsOf(breaker, line, {1, -1}, complete, key);
    Kept::Edited& edited = lastLong_.edited;
    if (!edited.known || key.version == 0 ||
        KeptLine() != VersionedLine{key.line, line.size(), key.version})
        return {};
    EditedRows rows;
    rows.first = std::max(0, edited.editRow - 1);
    const std::vector<int>& starts =
        RowStartsOf(breaker, line, {static_cast<std::int64_t>(rows.first) + limit + 1, edited.end},
                    complete, key);
    if (edited.inStepAt >= 0 && edited.inStepAt <= rows.first + limit)
        rows.last = edited.inStepAt;
    // Or the line ends after as many rows as before.
    else if (edited.inStepAt < 0 && complete && edited.oldRows >= 0 &&
             static_cast<int>(starts.size()) == edited.oldRows &&
             edited.oldRows >= edited.editRow + 1 && edited.oldRows <= rows.first + limit + 1)
        rows.last = edited.oldRows;
    edited = {};
    return rows;
}

bool MemoLongLineRows::KnowsOf(const VersionedLine& asked) const noexcept {
    return asked.version != 0 && !lastLong_.broken.empty() &&
           (KeptLine() == asked || edit_.after == asked ||
            (KeptComposed() && lastLong_.composedOf.before == asked));
}
