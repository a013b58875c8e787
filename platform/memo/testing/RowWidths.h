#pragma once

#include <QString>
#include <QTextLine>
#include <cmath>

// Whether a row the memo laid out is as wide as Qt's row of the whole line: a text that says
// how it differs, or none.
//
// The line's last row is laid out by its width, as in Qt's layout, and is exact: it is the
// one the memo measures (a selected line break is drawn after it). Qt measures a row it
// breaks by width otherwise than one it is given by its characters, as the memo gives it the
// others: such a row may differ by exactly one pixel, and one that ends in tabs may be
// narrower, though no narrower than where its tabs start. The last row of a layout that ends
// before the line does (a window of a long line's rows), Qt measures with the spaces it ends
// with, which in the line hang past the row's edge: it may be wider by exactly those, give or
// take that pixel.
//
// `row` is of a layout holding `text`; `endsLine` and `endsLayout` say whether it is the
// line's last row and its layout's.
inline QString RowWidthApart(const QTextLine& row, const QString& text, qreal qtWidth,
                             bool endsLine, bool endsLayout) {
    const qreal width = row.naturalTextWidth();
    const qreal apart = width - qtWidth;
    if (apart == 0)
        return {};
    const int start = row.textStart();
    const int end = start + row.textLength();
    int tabs = end;
    while (tabs > start && text[tabs - 1] == u'\t')
        --tabs;
    int spaces = end;
    while (spaces > start && text[spaces - 1] == u' ')
        --spaces;
    const qreal hanging = row.cursorToX(end) - row.cursorToX(spaces);
    auto byPixel = [](qreal by) { return by == 0 || std::abs(by) == 1; };
    const bool excused =
        !endsLine && (byPixel(apart) || (tabs < end && apart < 0 && width >= row.cursorToX(tabs)) ||
                      (endsLayout && byPixel(apart - hanging)));
    if (excused)
        return {};
    return QString("is %1 wide, in Qt's layout %2").arg(width).arg(qtWidth);
}
