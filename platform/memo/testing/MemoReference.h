#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <string_view>

// The reference the memo's text model is checked against: a plain QString, edited as the model
// is, whose rows come from laying every line out with QTextLayout directly.

inline std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Line breaks as the memo takes them: CR LF, a lone CR, a lone LF and a paragraph separator
// are one break each.
inline QString Normalised(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QChar(0x2029), u'\n');
}

struct ReferenceRows {
    int count = 0;        // the memo line count
    bool tooWide = false; // a row of more than one character a pixel wider than the row
};

// Every line laid out as Qt lays out a paragraph of plain text that wraps at words, or
// anywhere in a word too wide for the row.
inline ReferenceRows Reference(const QString& text, const QFont& font, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ReferenceRows result;
    const QStringList lines = QString(text).replace(QChar(0x2029), u'\n').split(u'\n');
    for (const QString& line : lines) {
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        int rows = 0;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width);
            // Qt breaks inside a word at whole advances, so a row may pass the width by less
            // than a pixel; the view's margin takes that. A tab reaches its tab stop even
            // where that lies past the end of a narrow row.
            const QStringView text = QStringView(line).mid(row.textStart(), row.textLength());
            if (row.naturalTextWidth() >= width + 1 && text.size() > 1 && !text.contains(u'\t'))
                result.tooWide = true;
            ++rows;
        }
        layout.endLayout();
        result.count += std::max(1, rows);
    }
    if (lines.back().isEmpty())
        --result.count;
    return result;
}

// The pieces the reference tests insert: words, Hangul, every kind of line break, tabs, long
// words, marks, a surrogate pair, right-to-left text, separators.
inline const QStringList& EditPieces() {
    static const QStringList pieces = {
        "a",
        "word ",
        "111aaaaaaaaaa",
        "가",
        "나다라 ",
        "\n",
        "\r\n",
        "\r",
        " ",
        "\t",
        "1가2",
        "e\u0301",
        "\U0001F600",
        "שלום ",
        QString("m").repeated(90),
        QString("Wi").repeated(40),
        "supercalifragilistic",
        QString("가").repeated(30),
        "x\n\ny",
        QChar(0x2029),
        QChar(0x2028),
    };
    return pieces;
}

// The memo's font as the window's layout gives it at 96 dpi.
inline QFont MemoFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// Qt's own layout of a whole line, wrapped as its editor wraps it: the rows the memo's must be.
inline void LayOutWholeAsQt(QTextLayout& layout, qreal rowWidth) {
    layout.setFont(MemoFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(rowWidth);
    layout.endLayout();
}
