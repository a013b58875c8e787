/*
 * Lays a line out when it is first asked for, with the model's own row breaker, tells the model
 * the row count found, and keeps the layout under its line number. Row positions are fixed in the
 * layout when it is built, so new row metrics drop the whole cache. As line numbers are the keys,
 * an edit has to be passed to Changed before lines are asked for again, or a layout would answer
 * for another line's text.
 */
#include "MemoLayouts.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace {
// Layouts kept beyond the view's: enough for a few pages of short lines.
constexpr std::size_t KeptLayouts = 256;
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
    layouts_.clear();
}

QTextLayout& MemoLayouts::Of(MemoModel& model, int line) {
    std::unique_ptr<QTextLayout>& slot = layouts_[line];
    if (slot)
        return *slot;
    const std::u16string_view text = model.Text().Line(line);
    auto layout = std::make_unique<QTextLayout>(
        QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
    if (line == preedit_.line && !preedit_.text.isEmpty()) {
        layout->setPreeditArea(preedit_.position, preedit_.text);
        QList<QTextLayout::FormatRange> formats = preedit_.formats;
        // The formats count from the preedit's start, the layout from the line's: with the preedit
        // at 5, a range at 2 starts at 7.
        for (QTextLayout::FormatRange& range : formats)
            range.start += preedit_.position;
        layout->setFormats(formats);
    }
    model.Rows().LayOut(*layout);
    // Laid out by the model's own breaker: its rows are the model's, known now for free.
    if (line != preedit_.line || preedit_.text.isEmpty())
        model.KnowRowsOfLine(line, layout->lineCount());
    for (int row = 0; row < layout->lineCount(); ++row) {
        QTextLine textLine = layout->lineAt(row);
        // With rows 16 high, a baseline depth of 12 and a row ascent of 10, row 2 is put at 32 +
        // 12 - 10 = 34, its baseline at 44.
        textLine.setPosition(QPointF(0, row * rowHeight_ + rowAscent_ - textLine.ascent()));
    }
    slot = std::move(layout);
    return *slot;
}

void MemoLayouts::SetPreedit(Preedit preedit) {
    // Both lines are laid out again: the old one still holds the former preedit, the new one lacks
    // this one.
    layouts_.erase(preedit_.line);
    preedit_ = std::move(preedit);
    layouts_.erase(preedit_.line);
}

int MemoLayouts::ToLayout(int line, int position) const {
    if (line == preedit_.line && position >= preedit_.position)
        return position + static_cast<int>(preedit_.text.size());
    return position;
}

// With 3 units of preedit at 5, positions 5 to 8 give 5, and 10 gives 7.
int MemoLayouts::FromLayout(int line, int position) const {
    if (line != preedit_.line || position <= preedit_.position)
        return position;
    return std::max(preedit_.position, position - static_cast<int>(preedit_.text.size()));
}

void MemoLayouts::Changed(const MemoText::Change& change) {
    const int end = change.first + change.removed;
    const int shift = change.inserted - change.removed;
    // Moved layouts wait in a map of their own, as a shifted number could still be taken by a
    // layout not yet visited.
    std::map<int, std::unique_ptr<QTextLayout>> moved;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if (it->first < change.first) {
            ++it;
        } else {
            if (it->first >= end)
                moved.emplace(it->first + shift, std::move(it->second));
            it = layouts_.erase(it);
        }
    }
    layouts_.merge(moved);
    if (preedit_.line >= end)
        preedit_.line += shift;
    else if (preedit_.line >= change.first)
        preedit_ = Preedit();
}

void MemoLayouts::KeepOnly(int first, int last, int also) {
    if (layouts_.size() <= KeptLayouts)
        return;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if ((it->first < first || it->first > last) && it->first != also)
            it = layouts_.erase(it);
        else
            ++it;
    }
}
