#include "MemoPieceEnds.h"

#include <algorithm>

std::vector<int> MemoPieceEnds::Of(MemoLineStretches& line) {
    MemoPieceEnds scan;
    scan.ScanTo(line, line.size());
    return scan.ends_;
}

namespace {

// The code point at `at` and how many units it takes.
char32_t CodeAt(MemoLineStretches& line, std::size_t at, std::size_t& units) {
    units = 1;
    const char32_t code = line[at];
    if (QChar::isHighSurrogate(code) && at + 1 < line.size() &&
        QChar::isLowSurrogate(line[at + 1])) {
        units = 2;
        return QChar::surrogateToUcs4(static_cast<char16_t>(code), line[at + 1]);
    }
    return code;
}

// A unit below 0x80 that is not a tab, which is an item by itself.
bool IsPlainAscii(char16_t unit) {
    return unit < 0x80 && unit != u'\t';
}

} // namespace

QChar::Script MemoPieceEnds::ItemScriptOf(char32_t code) {
    if (code < 0x80)
        return (code | 0x20) >= u'a' && (code | 0x20) <= u'z' ? QChar::Script_Latin
                                                              : QChar::Script_Common;
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
        return QChar::Script_Common;
    const QChar::Script script = QChar::script(code);
    return script > QChar::Script_Common ? script : QChar::Script_Common;
}

bool MemoPieceEnds::IsItemAlone(char32_t code) {
    return code == u'\t' || code == QChar::LineSeparator ||
           code == QChar::ObjectReplacementCharacter;
}

QChar::Script MemoPieceEnds::ScriptAt(MemoLineStretches& line, std::size_t position) const {
    return ContextAt(line, position).script;
}

MemoPieceEnds::State MemoPieceEnds::ContextAt(MemoLineStretches& line, std::size_t position) const {
    position = std::min({position, scanned_, line.size()});
    auto checkpoint =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), position,
                         [](std::size_t at, const State& state) { return at < state.at; });
    if (checkpoint == checkpoints_.begin())
        return {};
    --checkpoint;
    State context = *checkpoint;
    for (std::size_t at = checkpoint->at; at < position;) {
        std::size_t units = 1;
        const char32_t code = CodeAt(line, at, units);
        if (const QChar::Script own = ItemScriptOf(code); own != QChar::Script_Common) {
            context.script = own;
            context.scriptCode = code;
        }
        at += units;
    }
    return context;
}

char32_t MemoPieceEnds::ScriptGiver(MemoLineStretches& line, std::size_t from, std::size_t to) {
    to = std::min(to, line.size());
    // The first character in [from, to) of a script of its own.
    std::size_t at = from;
    QChar::Script own = QChar::Script_Common;
    for (std::size_t units = 1; at < to; at += units) {
        own = ItemScriptOf(CodeAt(line, at, units));
        if (own != QChar::Script_Common)
            break;
    }
    if (at == from)
        return 0;
    const State before = ContextAt(line, from);
    if (before.script != QChar::Script_Common)
        return before.script == own ? 0 : before.scriptCode;
    if (at < to)
        return 0; // the first one after them is in the part itself
    // Nothing before them has a script: the line's first character that has one, looked for
    // once a line.
    if (!first_.known) {
        first_ = {true, line.size(), 0};
        for (std::size_t units = 1; at < line.size(); at += units) {
            const char32_t code = CodeAt(line, at, units);
            if (ItemScriptOf(code) != QChar::Script_Common) {
                first_ = {true, at, code};
                break;
            }
        }
    }
    return first_.code;
}

void MemoPieceEnds::ScanTo(MemoLineStretches& line, std::size_t to) {
    to = std::min(to, line.size());
    State& state = state_;
    // A piece ends at a position that goes on its item, a multiple of Length into it.
    auto endsAt = [&](std::size_t position) {
        if (position > state.itemStart && (position - state.itemStart) % Length == 0)
            ends_.push_back(static_cast<int>(position));
    };
    std::size_t i = scanned_;
    while (i < to) {
        if (checkpoints_.empty() || i >= checkpoints_.back().at + Length) {
            state.at = i;
            checkpoints_.push_back(state);
        }
        if (state.script == QChar::Script_Latin && IsPlainAscii(line[i])) {
            // ASCII in a run of Latin starts no item (a letter is Latin, the rest of no script
            // of its own), so only its pieces end in it: skipped to the next checkpoint at most.
            const std::size_t stop = std::min(to, checkpoints_.back().at + Length);
            std::size_t end = i + 1;
            while (end < stop && IsPlainAscii(line[end]))
                ++end;
            const std::size_t after = std::max(i, state.itemStart + 1) - state.itemStart;
            for (std::size_t at = state.itemStart + (after + Length - 1) / Length * Length;
                 at < end; at += Length)
                ends_.push_back(static_cast<int>(at));
            i = end;
            continue;
        }
        std::size_t units = 1;
        const char32_t code = CodeAt(line, i, units);
        if (IsItemAlone(code)) {
            // An item by itself.
            state.itemStart = i + units;
        } else {
            const QChar::Script own = ItemScriptOf(code);
            const bool newScript = own != QChar::Script_Common && own != state.script;
            if (newScript && state.script > QChar::Script_Common && i > state.itemStart) {
                state.itemStart = i;
            } else {
                endsAt(i);
                if (units == 2)
                    endsAt(i + 1);
            }
            if (newScript) {
                state.script = own;
                state.scriptCode = code;
            }
        }
        i += units;
    }
    scanned_ = std::max(scanned_, i);
}

void MemoPieceEnds::StartAt(std::size_t at) {
    *this = MemoPieceEnds();
    state_.at = state_.itemStart = scanned_ = at;
}

void MemoPieceEnds::ChangedFrom(MemoLineStretches& line, std::size_t position) {
    // A character just before the change may be the first half of a pair the change cut.
    if (position > 0 && position <= line.size() && QChar::isHighSurrogate(line[position - 1]))
        --position;
    if (first_.known && position <= first_.at)
        first_ = {};
    if (position >= scanned_)
        return;
    while (checkpoints_.size() > 1 && checkpoints_.back().at > position)
        checkpoints_.pop_back();
    state_ = checkpoints_.empty() ? State() : checkpoints_.back();
    if (!checkpoints_.empty())
        checkpoints_.pop_back(); // made again as the scan passes it
    // The ends are in order: those from there on are the last ones.
    ends_.erase(std::lower_bound(
                    ends_.begin(), ends_.end(), state_.at,
                    [](int end, std::size_t at) { return static_cast<std::size_t>(end) < at; }),
                ends_.end());
    scanned_ = state_.at;
}
