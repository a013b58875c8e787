#include "MemoViewport.h"

#include "MemoGeometry.h"

#include <algorithm>

void MemoViewport::SetPageRows(int rows) {
    pageRows_ = std::max(1, rows);
    Clamp();
}

void MemoViewport::FollowRenumbering() {
    if (renumbered_ == model_.RowsRenumbered())
        return;
    renumbered_ = model_.RowsRenumbered();
    // Of a line whose rows are laid out a window at a time, as the estimated line's are.
    const std::size_t length =
        top_.line < model_.Text().LineCount() ? model_.Text().LineLength(top_.line) : 0;
    if (topStart_ >= 0 && static_cast<std::size_t>(topStart_) < length &&
        length > static_cast<std::size_t>(MemoLayouts::WindowedUnits)) {
        bool complete = false;
        top_.rowInLine = static_cast<int>(
            model_.ShownStarts(top_.line, {1, static_cast<int>(topStart_)}, complete)
                .RowOf(static_cast<int>(topStart_)));
        // The row that holds the text the top row started with may hold less of what follows:
        // the text scrolled to stays in view all the same.
        if (keptRow_ >= 0) {
            const auto row = static_cast<int>(
                model_.ShownStarts(top_.line, {1, static_cast<int>(keptOffset_)}, complete)
                    .RowOf(static_cast<int>(keptOffset_)));
            top_.rowInLine = std::clamp(top_.rowInLine, row - (pageRows_ - 1), row);
        }
    }
}

void MemoViewport::Clamp() {
    FollowRenumbering();
    const int lines = model_.Text().LineCount();
    top_.line = std::clamp(top_.line, 0, lines - 1);
    top_.rowInLine =
        std::clamp(top_.rowInLine, 0, model_.RowsOfLineUpTo(top_.line, top_.rowInLine + 1LL) - 1);
    // No room below the last row: it is at the bottom of a full view, or the view is at the
    // top. Looked at a page down from the top, so the rows of a long line further on are not
    // broken for it.
    MemoRowPlace last = top_;
    if (MemoGeometry::MoveRows(model_, last, pageRows_ - 1) < pageRows_ - 1) {
        top_ = last;
        MemoGeometry::MoveRows(model_, top_, -(pageRows_ - 1));
    }
    FollowRenumbering();
    topStart_ = -1;
    keptRow_ = -1;
    if (top_.line == model_.EstimatedLine() && top_.rowInLine > 0) {
        bool complete = false;
        const MemoRowEstimate::Shown starts = model_.ShownStarts(top_.line, {1, -1}, complete);
        if (static_cast<std::size_t>(top_.rowInLine) < starts.size())
            topStart_ = starts[static_cast<std::size_t>(top_.rowInLine)];
        const MemoText& text = model_.Text();
        if (topStart_ >= 0 && kept_ >= 0 && kept_ <= text.Length() &&
            text.LineAt(kept_) == top_.line) {
            keptOffset_ = kept_ - text.LineStart(top_.line);
            const auto row =
                static_cast<std::int64_t>(starts.RowOf(static_cast<int>(keptOffset_))) -
                top_.rowInLine;
            if (row >= 0 && row < pageRows_)
                keptRow_ = row;
        }
    }
}

MemoUpdate MemoViewport::ScrolledFrom(const MemoRowPlace& before) {
    Clamp();
    MemoUpdate update;
    if (!(top_ == before)) {
        update.scrolled = true;
        update.DirtyAll();
    }
    return update;
}

MemoUpdate MemoViewport::ScrollBy(std::int64_t rows) {
    FollowRenumbering();
    const MemoRowPlace before = top_;
    MemoGeometry::MoveRows(model_, top_, rows);
    return ScrolledFrom(before);
}

MemoUpdate MemoViewport::ScrollToPosition(std::int64_t position) {
    FollowRenumbering();
    kept_ = position;
    const MemoRowPlace place =
        MemoGeometry::PlaceOf(MemoGeometry::SpotOf(model_, layouts_, position));
    const std::int64_t row = MemoGeometry::RowsBetween(model_, top_, place, pageRows_);
    if (row >= 0 && row < pageRows_)
        return {};
    const MemoRowPlace before = top_;
    top_ = place;
    if (row >= pageRows_)
        MemoGeometry::MoveRows(model_, top_, -(pageRows_ - 1));
    return ScrolledFrom(before);
}

MemoUpdate MemoViewport::ScrollToRowNumber(std::int64_t row) {
    const MemoRowPlace before = top_;
    top_ = model_.PlaceOfRow(row);
    return ScrolledFrom(before);
}

std::int64_t MemoViewport::ViewRowOf(std::int64_t position, std::int64_t limit) {
    FollowRenumbering();
    const MemoRowPlace place =
        MemoGeometry::PlaceOf(MemoGeometry::SpotOf(model_, layouts_, position));
    return MemoGeometry::RowsBetween(model_, top_, place, limit);
}

std::int64_t MemoViewport::ViewRowOfLine(int line) {
    FollowRenumbering();
    return MemoGeometry::RowsBetween(model_, top_, {line, 0}, pageRows_ + 1);
}

std::int64_t MemoViewport::PositionAt(std::int64_t row, qreal x) {
    FollowRenumbering();
    MemoRowPlace place = top_;
    const std::int64_t moved = MemoGeometry::MoveRows(model_, place, row);
    if (moved != row)
        return row < 0 ? 0 : model_.Text().Length();
    return MemoGeometry::PositionInRow(model_, layouts_, place, x);
}

std::int64_t MemoViewport::TopRowNumber() {
    FollowRenumbering();
    return model_.RowsBeforeLine(top_.line) + top_.rowInLine;
}

std::int64_t MemoViewport::DisplayRows() {
    // A last line whose rows are estimated: with the estimate, not broken whole for a bar.
    const int last = model_.Text().LineCount() - 1;
    if (model_.EstimatedLine() == last)
        return model_.RowsBeforeLine(last) + model_.RowsOfLineUpTo(last, INT32_MAX);
    std::int64_t rows = model_.MemoLineCount();
    // An empty last line is not counted, but it is drawn (the caret may stand in it).
    if (model_.LastLineEmpty())
        ++rows;
    return rows;
}

void MemoViewport::FollowEdit(const MemoText::Change& change) {
    if (top_.line >= change.first + change.removed)
        top_.line += change.inserted - change.removed;
    else if (top_.line >= change.first)
        top_.line = std::min(top_.line, change.first + std::max(0, change.inserted - 1));
    Clamp();
}
