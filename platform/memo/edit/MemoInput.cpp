#include "MemoInput.h"

#include "MemoUnits.h"

#include <QTextCharFormat>
#include <algorithm>

MemoUpdate ApplyInputMethodEvent(MemoEditor& editor, const QInputMethodEvent& event) {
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

QVariant AnswerInputMethodQuery(const MemoEditor& editor, Qt::InputMethodQuery query) {
    const MemoText& text = editor.Model().Text();
    const std::int64_t cursor = editor.Cursor();
    const int line = text.LineAt(cursor);
    const std::int64_t lineStart = text.LineStart(line);
    const std::u16string_view lineText = text.Line(line);
    const auto lineLength = static_cast<std::int64_t>(lineText.size());
    auto stringOf = [](std::u16string_view units) { return QtViewOf(units).toString(); };
    switch (query) {
    case Qt::ImSurroundingText:
        return stringOf(lineText);
    case Qt::ImCursorPosition:
        return static_cast<int>(cursor - lineStart);
    case Qt::ImAnchorPosition:
        return static_cast<int>(
            std::clamp<std::int64_t>(editor.Anchor() - lineStart, 0, lineLength));
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(cursor);
    case Qt::ImCurrentSelection:
        return editor.SelectedText();
    case Qt::ImTextBeforeCursor:
        return stringOf(lineText.substr(0, static_cast<std::size_t>(cursor - lineStart)));
    case Qt::ImTextAfterCursor:
        return stringOf(lineText.substr(static_cast<std::size_t>(cursor - lineStart)));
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
