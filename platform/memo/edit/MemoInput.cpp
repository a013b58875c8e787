/*
 * Carries Qt's input method traffic to the editor and back. An event becomes a commit followed by
 * a new preedit, and the results of the two are merged into one update. A query is answered from a
 * bounded piece of the caret's line; the cursor and anchor positions and the text before and after
 * the caret are all measured in that same piece, so the answers agree with one another.
 */
#include "MemoInput.h"

#include "MemoUnits.h"

#include <QTextCharFormat>
#include <algorithm>

MemoUpdate ApplyInputMethodEvent(MemoEditor& editor, const QInputMethodEvent& event) {
    // The commit comes before the preedit, which is then shown at the caret the commit leaves.
    MemoUpdate update =
        editor.Commit(event.commitString(), event.replacementStart(), event.replacementLength());
    const QString& preedit = event.preeditString();
    int cursor = static_cast<int>(preedit.size());
    bool cursorVisible = true;
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    formats.append({0, static_cast<int>(preedit.size()), underline});
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            // The start is an offset within the preedit, and a length of 0 hides the caret.
            // Without this attribute the caret is visible at the preedit's end.
            cursor = attribute.start;
            cursorVisible = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                formats.append({attribute.start, attribute.length, format});
        }
    }
    update |= editor.SetPreedit(preedit, formats, cursor, cursorVisible);
    return update;
}

namespace {

// What an input method is told of the caret's line: all of it up to SurroundingReach units
// either side of the caret, never a half of a surrogate pair at either end. `from` is where
// it starts in the line.
struct Surrounding {
    std::size_t from = 0;
    std::u16string text;
};

Surrounding SurroundingOf(const MemoText& text, int line, std::size_t cursor) {
    const std::size_t length = text.LineLength(line);
    Surrounding around;
    // Compared before subtracting, since the offsets are unsigned and would wrap near the line's
    // start. With the caret at 1500 in a line of 5000 units the piece runs from 476 to 2524.
    around.from = cursor > SurroundingReach ? cursor - SurroundingReach : 0;
    const std::size_t to = std::min(length, cursor + SurroundingReach);
    around.text = text.LineMid(line, around.from, to - around.from);
    // Only a cut inside the line can part a pair here. `from` advances with the erased unit, or
    // each position in the piece would be off by one.
    if (around.from > 0 && !around.text.empty() && QChar::isLowSurrogate(around.text.front())) {
        around.text.erase(0, 1);
        ++around.from;
    }
    if (to < length && !around.text.empty() && QChar::isHighSurrogate(around.text.back()))
        around.text.pop_back();
    return around;
}

} // namespace

QVariant AnswerInputMethodQuery(const MemoEditor& editor, Qt::InputMethodQuery query) {
    const MemoText& text = editor.Model().Text();
    const std::int64_t cursor = editor.Cursor();
    const int line = text.LineAt(cursor);
    const std::int64_t lineStart = text.LineStart(line);
    const Surrounding around =
        SurroundingOf(text, line, static_cast<std::size_t>(cursor - lineStart));
    const std::int64_t aroundStart = lineStart + static_cast<std::int64_t>(around.from);
    const auto aroundLength = static_cast<std::int64_t>(around.text.size());
    // Cannot go negative: the piece starts at or before the caret, and its front is trimmed only
    // when a full SurroundingReach of units precedes the caret.
    const auto inAround = static_cast<std::size_t>(cursor - aroundStart);
    auto stringOf = [](std::u16string_view units) { return QtViewOf(units).toString(); };
    const std::u16string_view units = around.text;
    switch (query) {
    case Qt::ImSurroundingText:
        return stringOf(units);
    case Qt::ImCursorPosition:
        return static_cast<int>(inAround);
    case Qt::ImAnchorPosition:
        // The anchor may be on another line or beyond the piece, so it is held to the nearer end:
        // with the piece starting at 476 in the line, an anchor at 100 gives 0.
        return static_cast<int>(
            std::clamp<std::int64_t>(editor.Anchor() - aroundStart, 0, aroundLength));
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(cursor);
    case Qt::ImCurrentSelection:
        return editor.SelectedText();
    case Qt::ImTextBeforeCursor:
        return stringOf(units.substr(0, inAround));
    case Qt::ImTextAfterCursor:
        return stringOf(units.substr(inAround));
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return false;
    case Qt::ImEnterKeyType:
        return Qt::EnterKeyReturn;
    default:
        return QVariant();
    }
}
