#include "MemoLayouts.h"

#include "MemoPieceEnds.h"
#include "MemoUnits.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace {
// Layouts kept beyond the view's: enough for a few pages of short lines.
constexpr std::size_t KeptLayouts = 256;
// Windows of a windowed line's rows kept: many pages of them (1,024 rows), for a tall view too.
constexpr std::size_t KeptWindows = 1024 / MemoLayouts::WindowRows;

} // namespace

void MemoLayouts::SetRowMetricsOf(const QFont& font) {
    // Measured on a probe of Latin letters and Hangul, rounded up as Qt rounds a laid-out
    // line.
    QTextLayout probe(QStringLiteral("Ag\u00C5\uAC00\uD7A3"), font);
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    const QFontMetricsF metrics(font);
    rowAscent_ = std::max(metrics.ascent(), line.ascent());
    rowHeight_ = std::ceil(rowAscent_ + std::max(metrics.descent(), line.descent()));
    Clear();
}

void MemoLayouts::Place(QTextLayout& layout, int hidden) const {
    for (int row = 0; row < layout.lineCount(); ++row) {
        QTextLine textLine = layout.lineAt(row);
        textLine.setPosition(row < hidden ? QPointF(0, -1e9)
                                          : QPointF(0, (row - hidden) * rowHeight_ + rowAscent_ -
                                                           textLine.ascent()));
    }
}

QTextLayout& MemoLayouts::Of(MemoModel& model, int line) {
    std::unique_ptr<QTextLayout>& slot = layouts_[line];
    if (slot)
        return *slot;
    const std::u16string_view text = model.Text().Line(line);
    auto layout = std::make_unique<QTextLayout>(QtViewOf(text).toString());
    if (Composing(line)) {
        layout->setPreeditArea(preedit_.position, preedit_.text);
        QList<QTextLayout::FormatRange> formats = preedit_.formats;
        for (QTextLayout::FormatRange& range : formats)
            range.start += preedit_.position;
        layout->setFormats(formats);
    }
    model.LayOut(*layout, Composing(line) ? MemoRowBreaker::LineKey{}
                                          : MemoRowBreaker::LineKey{line, model.TextVersion()});
    // Laid out by the model's own breaker: its rows are the model's, known now for free.
    if (!Composing(line))
        model.KnowRowsOfLine(line, layout->lineCount());
    Place(*layout);
    slot = std::move(layout);
    return *slot;
}

MemoLayouts::Windowed* MemoLayouts::WindowedOf(MemoModel& model, int line) {
    if (const auto found = windowed_.find(line); found != windowed_.end())
        return &found->second;
    const std::size_t lineLength = model.Text().LineLength(line);
    const bool composing = Composing(line);
    const std::size_t length = lineLength + (composing ? preedit_.text.size() : 0);
    if (model.Breaker().RowWidth() <= 0 || length <= static_cast<std::size_t>(WindowedUnits))
        return nullptr;
    Windowed windowed;
    windowed.line = line;
    windowed.length = static_cast<int>(length);
    if (composing) {
        // Told to the breaker as the line with the preedit put in, so that it breaks the rows
        // again from there, not after reading the line whole to find where it differs.
        windowed.composed = DrawnText(model, line, 0, windowed.length);
        windowed.composedVersion = MemoRowBreaker::ComposedVersions | ++composedLines_;
        const std::u16string_view composed = UnitsOf(windowed.composed);
        model.LongLines().LineComposed({line, lineLength, model.TextVersion()},
                                       {line, composed.size(), windowed.composedVersion},
                                       static_cast<std::size_t>(preedit_.position),
                                       static_cast<std::size_t>(preedit_.text.size()));
    }
    layouts_.erase(line);
    Windowed& made = windowed_.emplace(line, std::move(windowed)).first->second;
    Reach(model, made, {1, -1});
    return &made;
}

MemoRowEstimate::Shown MemoLayouts::Reach(MemoModel& model, Windowed& windowed,
                                          MemoRowBreaker::Wanted wanted) {
    // With a preedit in it, the line as drawn, which is never estimated.
    if (Composing(windowed.line)) {
        MemoLineStretches line(UnitsOf(windowed.composed));
        return {model.LongLineStarts(line, wanted, windowed.complete,
                                     {windowed.line, windowed.composedVersion}),
                nullptr};
    }
    // Else the line's own rows, which the count finds, or where the view is far past them, the
    // model's estimate.
    const MemoRowEstimate::Shown starts =
        model.ShownStarts(windowed.line, wanted, windowed.complete);
    FollowRenumbering(model, windowed);
    if (windowed.complete)
        model.KnowRowsOfLine(windowed.line, static_cast<int>(starts.size()));
    return starts;
}

void MemoLayouts::FollowRenumbering(const MemoModel& model, Windowed& windowed) {
    if (windowed.renumbered == model.RowsRenumbered())
        return;
    windowed.renumbered = model.RowsRenumbered();
    for (auto& [window, laid] : windowed.windows)
        renumberedWindows_.push_back(std::move(laid));
    windowed.windows.clear();
    windowed.unsure.clear();
}

QString MemoLayouts::DrawnText(const MemoModel& model, int line, int start, int end) const {
    // Read from the model each time: a windowed line is dropped as soon as it is edited.
    // Only the part drawn is read, never a long line whole.
    auto part = [&](std::size_t from, std::size_t to) {
        return QtViewOf(model.Text().LineMid(line, from, to - from)).toString();
    };
    if (!Composing(line))
        return part(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    // With the preedit: the line's text before it, the preedit, the text after it.
    const int at = preedit_.position;
    const auto preedit = static_cast<int>(preedit_.text.size());
    QString drawn;
    drawn.reserve(end - start);
    if (start < at)
        drawn += part(static_cast<std::size_t>(start), static_cast<std::size_t>(std::min(end, at)));
    if (end > at && start < at + preedit)
        drawn += preedit_.text.mid(std::max(0, start - at),
                                   std::min(end, at + preedit) - std::max(start, at));
    if (end > at + preedit)
        drawn += part(static_cast<std::size_t>(std::max(start, at + preedit) - preedit),
                      static_cast<std::size_t>(end - preedit));
    return drawn;
}

void MemoLayouts::ApplyPreeditFormats(QTextLayout& layout, int line, int offset) const {
    if (!Composing(line))
        return;
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : preedit_.formats) {
        range.start += preedit_.position - offset;
        const int end =
            std::min(range.start + range.length, static_cast<int>(layout.text().size()));
        range.start = std::max(0, range.start);
        range.length = end - range.start;
        if (range.length > 0)
            formats.append(range);
    }
    layout.setFormats(formats);
}

namespace {

// The code point that ends before `at` in `line`, and where it starts.
char32_t CodeBefore(MemoLineStretches& line, std::size_t& at) {
    --at;
    const char16_t unit = line[at];
    if (QChar::isLowSurrogate(unit) && at > 0 && QChar::isHighSurrogate(line[at - 1])) {
        --at;
        return QChar::surrogateToUcs4(line[at], unit);
    }
    return unit;
}

// The script of the last character before `at` in `line` that has one of its own, looked for
// back to `limit`, past tabs too (Qt's runs keep it across them): Common where the line has
// none before it, nullopt where none is found back to `limit` short of the line's start.
std::optional<QChar::Script> ScriptBefore(MemoLineStretches& line, std::size_t at,
                                          std::size_t limit) {
    while (at > limit) {
        const QChar::Script script = MemoPieceEnds::ItemScriptOf(CodeBefore(line, at));
        if (script != QChar::Script_Common)
            return script;
    }
    return limit == 0 ? std::optional(QChar::Script_Common) : std::nullopt;
}

// Where the item of Qt's layout of `line` that holds `position` starts (MemoPieceEnds: runs of
// one script, each tab an item by itself, cut into pieces), looked for no further back than a
// piece's length: -1 where it starts further back.
//
// Qt draws a tab at its stop from an x it counts from the row's start, but where the row
// starts inside an item, from the item's width less the advances of as many of its first
// glyphs as it has characters before the row. Where those characters are more or fewer glyphs
// (a surrogate pair, a mark shaped with its letter), the tabs in the row stand off their
// stops, by the advances of the glyphs counted amiss; a layout that starts at the row would
// draw them at the stops.
int ItemStartBefore(MemoLineStretches& line, int position) {
    const auto at = static_cast<std::size_t>(position);
    if (at >= line.size() || MemoPieceEnds::IsItemAlone(line[at]))
        return position;
    constexpr auto Length = static_cast<std::size_t>(MemoPieceEnds::Length);
    const std::size_t limit = at > Length ? at - Length : 0;
    // The script of the run `position` is in, where one of its characters has it, and the
    // first of those.
    QChar::Script run = QChar::Script_Common;
    std::size_t runFirst = at;
    if (const char32_t code = QChar::isHighSurrogate(line[at]) && at + 1 < line.size() &&
                                      QChar::isLowSurrogate(line[at + 1])
                                  ? QChar::surrogateToUcs4(line[at], line[at + 1])
                                  : line[at];
        MemoPieceEnds::ItemScriptOf(code) != QChar::Script_Common)
        run = MemoPieceEnds::ItemScriptOf(code);
    std::size_t runStart = 0;
    bool found = false;
    for (std::size_t j = at; j > limit && !found;) {
        const char32_t code = CodeBefore(line, j);
        if (MemoPieceEnds::IsItemAlone(code)) {
            // After it an item starts, and another where the run's script is not the one
            // kept across it.
            runStart = j + 1;
            if (run != QChar::Script_Common && runFirst > runStart) {
                const std::optional<QChar::Script> before = ScriptBefore(line, j, limit);
                if (!before)
                    return -1;
                if (*before != QChar::Script_Common && *before != run)
                    runStart = runFirst;
            }
            found = true;
        } else if (const QChar::Script script = MemoPieceEnds::ItemScriptOf(code);
                   script != QChar::Script_Common) {
            if (run != QChar::Script_Common && script != run) {
                runStart = runFirst;
                found = true;
            } else {
                run = script;
                runFirst = j;
            }
        }
    }
    if (!found && limit > 0)
        return -1;
    // Cut into pieces from the run's start.
    return static_cast<int>(runStart + (at - runStart) / Length * Length);
}

} // namespace

const MemoLayouts::LaidWindow& MemoLayouts::Window(MemoModel& model, Windowed& windowed,
                                                   int window) {
    if (!Composing(windowed.line))
        FollowRenumbering(model, windowed);
    if (const auto found = windowed.windows.find(window); found != windowed.windows.end())
        return found->second;
    const int first = window * WindowRows;
    // Rows the model only estimated are broken first, which may number them anew.
    if (!Composing(windowed.line))
        model.ShowRows(windowed.line, first, first + WindowRows);
    const MemoRowEstimate::Shown starts =
        Reach(model, windowed, {(window + 1LL) * WindowRows + 1, -1});
    const auto rows = static_cast<int>(starts.size());
    const int last = std::min(first + WindowRows, rows);
    LaidWindow laid;
    for (int row = first; row < last; ++row)
        laid.starts.push_back(starts[static_cast<std::size_t>(row)]);
    laid.end = last < rows ? starts[static_cast<std::size_t>(last)] : windowed.length;
    laid.endsLine = last == rows;
    const int start = laid.starts.front();
    MemoLineStretches line = model.Stretches(windowed.line);
    // Estimated rows take no script from the text before them, which the breaker has not
    // scanned that far (it would, for the whole line before them): drawn again once broken.
    const MemoRowBreaker::LineKey key =
        starts.Broken(static_cast<std::size_t>(first))
            ? MemoRowBreaker::LineKey{windowed.line, model.TextVersion()}
            : MemoRowBreaker::LineKey{};
    const bool composing = Composing(windowed.line);
    // Where it holds a tab, laid out from the start of Qt's item its first row is in, so that
    // the tabs stand where Qt's layout of the whole line draws them (ItemStartBefore).
    int from = start;
    if (!composing &&
        line.Stretch(static_cast<std::size_t>(start), static_cast<std::size_t>(laid.end - start))
                .find(u'\t') != std::u16string_view::npos) {
        if (const int itemStart = ItemStartBefore(line, start); itemStart >= 0)
            from = itemStart;
    }
    laid.prefixed = from < start;
    // The script its first characters take in the line, but with a preedit in it (its text
    // is not the line's).
    laid.giver = composing
                     ? 0
                     : model.LongLines().ScriptGiver(line, key, static_cast<std::size_t>(from),
                                                     static_cast<std::size_t>(laid.end));
    // Laid out before an edit, of the text the edit left: the same rows of the same text. Not
    // one laid out from before its rows: the edit may have been there.
    if (const auto unsure = windowed.unsure.find(window); unsure != windowed.unsure.end()) {
        if (unsure->second.starts == laid.starts && unsure->second.end == laid.end &&
            unsure->second.endsLine == laid.endsLine && unsure->second.giver == laid.giver &&
            !unsure->second.prefixed && !laid.prefixed) {
            laid.layout = std::move(unsure->second.layout);
            laid.given = unsure->second.given;
            laid.hidden = unsure->second.hidden;
        }
        windowed.unsure.erase(unsure);
    }
    auto layOut = [&](char32_t giver, int textFrom) {
        QString text = DrawnText(model, windowed.line, textFrom, laid.end);
        laid.given = start - textFrom;
        std::vector<int> starts;
        if (giver != 0) {
            const QString before = MemoRowBreaker::GivenBefore(giver);
            text.prepend(before);
            laid.given += static_cast<int>(before.size());
            starts.push_back(0);
        }
        if (textFrom < start)
            starts.push_back(laid.given - (start - textFrom));
        laid.hidden = static_cast<int>(starts.size());
        laid.prefixed = textFrom < start;
        laid.layout = std::make_unique<QTextLayout>(text);
        for (const int rowStart : laid.starts)
            starts.push_back(rowStart - start + laid.given);
        ApplyPreeditFormats(*laid.layout, windowed.line, start - laid.given);
        model.Breaker().LayOutRows(*laid.layout, starts, laid.endsLine,
                                   static_cast<std::size_t>(laid.hidden));
        return laid.layout->lineCount() == static_cast<int>(starts.size()) &&
               (laid.hidden == 0 || laid.layout->lineAt(laid.hidden).textStart() == laid.given);
    };
    if (!laid.layout) {
        // Where what is before is not rows of its own after all, from the window's first row
        // with the character its script needs, then the text alone.
        if (!layOut(laid.giver, from) && laid.given > 0) {
            const char32_t giver =
                from < start
                    ? model.LongLines().ScriptGiver(line, key, static_cast<std::size_t>(start),
                                                    static_cast<std::size_t>(laid.end))
                    : 0;
            if (giver == 0 || !layOut(giver, start))
                layOut(0, start);
        }
        Place(*laid.layout, laid.hidden);
    }
    LaidWindow& made = windowed.windows[window] = std::move(laid);
    // A window far from this one goes once there are many.
    if (windowed.windows.size() > KeptWindows) {
        auto farthest = windowed.windows.begin();
        for (auto it = windowed.windows.begin(); it != windowed.windows.end(); ++it)
            if (std::abs(it->first - window) > std::abs(farthest->first - window))
                farthest = it;
        windowed.windows.erase(farthest);
    }
    return made;
}

int MemoLayouts::RowsOfUpTo(MemoModel& model, int line, int limit) {
    if (Windowed* windowed = WindowedOf(model, line)) {
        const MemoRowEstimate::Shown starts = Reach(model, *windowed, {limit, -1});
        const auto rows = static_cast<int>(starts.size());
        if (windowed->complete)
            return rows;
        return starts.Estimated() ? std::min(rows, limit) : limit;
    }
    return Of(model, line).lineCount();
}

MemoLayouts::LaidRow MemoLayouts::RowOf(MemoModel& model, int line, int rowInLine) {
    LaidRow laid;
    if (Windowed* windowed = WindowedOf(model, line)) {
        const auto rows = static_cast<int>(Reach(model, *windowed, {rowInLine + 1LL, -1}).size());
        laid.rowInLine = std::clamp(rowInLine, 0, rows - 1);
        const int window = laid.rowInLine / WindowRows;
        const LaidWindow& laidWindow = Window(model, *windowed, window);
        laid.layout = laidWindow.layout.get();
        laid.row = laidWindow.Row(laid.rowInLine - window * WindowRows);
        laid.first = laidWindow.starts.front();
        laid.offset = laid.first - laidWindow.given;
        return laid;
    }
    const QTextLayout& layout = Of(model, line);
    laid.layout = &layout;
    laid.rowInLine = std::clamp(rowInLine, 0, layout.lineCount() - 1);
    laid.row = layout.lineAt(laid.rowInLine);
    return laid;
}

MemoLayouts::LaidRow MemoLayouts::RowAt(MemoModel& model, int line, int position) {
    if (Windowed* windowed = WindowedOf(model, line)) {
        const MemoRowEstimate::Shown starts = Reach(model, *windowed, {1, position});
        return RowOf(model, line, static_cast<int>(starts.RowOf(position)));
    }
    const QTextLayout& layout = Of(model, line);
    const QTextLine found = layout.lineForTextPosition(position);
    return RowOf(model, line, found.isValid() ? found.lineNumber() : layout.lineCount() - 1);
}

int MemoLayouts::NextCursorPosition(MemoModel& model, int line, int position,
                                    QTextLayout::CursorMode mode) {
    return CursorStep(model, line, position, mode, true);
}

int MemoLayouts::PreviousCursorPosition(MemoModel& model, int line, int position,
                                        QTextLayout::CursorMode mode) {
    return CursorStep(model, line, position, mode, false);
}

int MemoLayouts::CursorStep(MemoModel& model, int line, int position, QTextLayout::CursorMode mode,
                            bool next) {
    Windowed* windowed = WindowedOf(model, line);
    if (!windowed) {
        const QTextLayout& layout = Of(model, line);
        return next ? layout.nextCursorPosition(position, mode)
                    : layout.previousCursorPosition(position, mode);
    }
    // The window that holds the position knows the step where it lands inside the window's
    // own text, where that starts after a space. At the window's edge, or in the character laid out
    // before it for its script, the step may go on into the next or previous window (a word, a
    // space that starts a row before its combining mark): the line around the position is asked.
    const LaidRow laid = RowAt(model, line, position);
    const int step =
        laid.offset + (next ? laid.layout->nextCursorPosition(position - laid.offset, mode)
                            : laid.layout->previousCursorPosition(position - laid.offset, mode));
    const int end = laid.offset + static_cast<int>(laid.layout->text().size());
    // A window after a space has what decides where its characters end (see StepAround).
    const bool afterSpace =
        laid.first == 0 || DrawnText(model, line, laid.first - 1, laid.first).front().isSpace();
    if (afterSpace && (step > laid.first || laid.first == 0) &&
        (step < end || end == windowed->length))
        return step;
    return StepAround(model, *windowed, position, mode, next);
}

int MemoLayouts::StepAround(const MemoModel& model, const Windowed& windowed, int position,
                            QTextLayout::CursorMode mode, bool next) const {
    // Qt decides a step from the characters it passes and those next to them: a word or a run
    // of spaces, or the marks of a character. Where the step comes near the edge of the text
    // laid out, more of the line is.
    static constexpr int Margin = 16;
    int before = 4 * Margin;
    int after = before;
    // Where a character ends depends on those before it, as far back as a space: regional
    // indicators pair up from the first of a run, an emoji's sequence joins as a whole. The
    // text laid out starts at a space, looked for as far as a step is worth.
    static constexpr int SpaceLookedFor = 4096;
    for (;;) {
        int start = std::max(0, position - before);
        if (start > 0) {
            const int from = std::max(0, start - SpaceLookedFor);
            const QString earlier = DrawnText(model, windowed.line, from, start + 1);
            while (start > from && !earlier[start - from].isSpace())
                --start;
        }
        const int end = std::min(windowed.length, position + after);
        const QTextLayout around(DrawnText(model, windowed.line, start, end));
        if (next) {
            const int step = start + around.nextCursorPosition(position - start, mode);
            if (end == windowed.length || end - step >= Margin)
                return step;
            after *= 2;
        } else {
            const int step = start + around.previousCursorPosition(position - start, mode);
            if (start == 0 || step - start >= Margin)
                return step;
            before *= 2;
        }
    }
}

void MemoLayouts::SetPreedit(Preedit preedit) {
    layouts_.erase(preedit_.line);
    windowed_.erase(preedit_.line);
    preedit_ = std::move(preedit);
    layouts_.erase(preedit_.line);
    windowed_.erase(preedit_.line);
}

int MemoLayouts::ToLayout(int line, int position) const {
    if (line == preedit_.line && position >= preedit_.position)
        return position + static_cast<int>(preedit_.text.size());
    return position;
}

int MemoLayouts::FromLayout(int line, int position) const {
    if (line != preedit_.line || position <= preedit_.position)
        return position;
    return std::max(preedit_.position, position - static_cast<int>(preedit_.text.size()));
}

bool MemoLayouts::HasUnfinishedLines() const {
    // Not a line with a preedit in it: its text as drawn would be copied for every slice of
    // breaking, and it is laid out again as soon as the preedit changes.
    return std::any_of(windowed_.begin(), windowed_.end(), [this](const auto& entry) {
        return !entry.second.complete && !Composing(entry.first);
    });
}

bool MemoLayouts::BreakFurther(MemoModel& model, int rows) {
    for (auto& [line, windowed] : windowed_)
        if (!windowed.complete && !Composing(line)) {
            model.BreakFurther(line, rows);
            Reach(model, windowed, {1, -1});
            return HasUnfinishedLines();
        }
    return false;
}

void MemoLayouts::Clear() {
    renumberedWindows_.clear();
    layouts_.clear();
    windowed_.clear();
}

namespace {

// Moves the entries of lines after an edit by the lines it added, dropping the edited ones.
template <typename Map> void Shift(Map& map, const MemoText::Change& change) {
    const int end = change.first + change.removed;
    const int shift = change.inserted - change.removed;
    Map moved;
    for (auto it = map.begin(); it != map.end();) {
        if (it->first < change.first) {
            ++it;
        } else {
            if (it->first >= end)
                moved.emplace(it->first + shift, std::move(it->second));
            it = map.erase(it);
        }
    }
    map.merge(moved);
}

template <typename Map> void KeepLines(Map& map, int first, int last, int also, std::size_t kept) {
    if (map.size() <= kept)
        return;
    for (auto it = map.begin(); it != map.end();) {
        if ((it->first < first || it->first > last) && it->first != also)
            it = map.erase(it);
        else
            ++it;
    }
}

} // namespace

void MemoLayouts::KeepThroughEdit(Windowed& windowed, InLine edit) {
    const int delta = edit.inserted - edit.removed;
    // Those still unsure from an edit before were not drawn since: they go.
    windowed.unsure.clear();
    for (auto& [window, laid] : windowed.windows) {
        // Its text wholly before the edit, or wholly after it and moved with it. Where its
        // rows are the line's, it is the same layout of the same text.
        if (laid.starts.front() >= edit.offset + edit.removed) {
            for (int& start : laid.starts)
                start += delta;
            laid.end += delta;
        } else if (laid.end > edit.offset) {
            continue;
        }
        windowed.unsure.emplace(window, std::move(laid));
    }
    windowed.windows.clear();
    windowed.length += delta;
    // Its rows are found again, from the edit on, by the row breaker, which was told of it.
    windowed.complete = false;
}

MemoLayouts::EditedRows MemoLayouts::RowsEdited(MemoModel& model, int line, int limit) {
    // Of a windowed line laid out here only, as the breaker tells it: the one place that carries
    // its rows through an edit.
    const auto found = windowed_.find(line);
    // Nor where its rows are estimated: the breaker would break them all to tell.
    if (found == windowed_.end() || Composing(line) || model.EstimatedLine() == line)
        return {};
    MemoLineStretches text = model.Stretches(line);
    const MemoLongLineRows::EditedRows rows =
        model.LongLineRowsEdited(text, {line, model.TextVersion()}, limit);
    // Asked for once more, as far as it was broken now, for whether it is complete.
    Reach(model, found->second, {1, -1});
    return {rows.first, rows.last};
}

void MemoLayouts::Changed(const MemoText::Change& change) {
    Changed(change, InLine{});
}

void MemoLayouts::Changed(const MemoText::Change& change, InLine inLine) {
    // A windowed line edited inside itself, without a preedit in it, keeps what it can.
    std::optional<Windowed> edited;
    if (inLine.line >= 0 && change.first == inLine.line && change.removed == 1 &&
        change.inserted == 1 && !Composing(inLine.line)) {
        if (const auto found = windowed_.find(inLine.line); found != windowed_.end()) {
            edited = std::move(found->second);
            windowed_.erase(found);
            KeepThroughEdit(*edited, inLine);
        }
    }
    Shift(layouts_, change);
    Shift(windowed_, change);
    if (edited)
        windowed_.emplace(inLine.line, std::move(*edited));
    for (auto& [line, windowed] : windowed_)
        windowed.line = line;
    const int end = change.first + change.removed;
    if (preedit_.line >= end)
        preedit_.line += change.inserted - change.removed;
    else if (preedit_.line >= change.first)
        preedit_ = Preedit();
}

void MemoLayouts::KeepOnly(int first, int last, int also) {
    renumberedWindows_.clear();
    KeepLines(layouts_, first, last, also, KeptLayouts);
    KeepLines(windowed_, first, last, also, 0);
}
