#include "MemoKeys.h"

#include <QKeySequence>
#include <array>

namespace {

struct Binding {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    QKeyCombination combination; // when no standard key says it
    MemoCommand command;
};

// In the order they are tried: where a desktop binds one key to two standard keys (Shift+Del
// is Cut and may be Delete), the first one wins.
const std::array Bindings = {
    Binding{QKeySequence::Undo, {}, MemoCommand::Undo},
    Binding{QKeySequence::Redo, {}, MemoCommand::Redo},
    // Ctrl+Y as well, which not every desktop binds to redo.
    Binding{QKeySequence::UnknownKey, QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
            MemoCommand::Redo},
    Binding{QKeySequence::Cut, {}, MemoCommand::Cut},
    Binding{QKeySequence::Copy, {}, MemoCommand::Copy},
    Binding{QKeySequence::Paste, {}, MemoCommand::Paste},
    Binding{QKeySequence::SelectAll, {}, MemoCommand::SelectAll},
    Binding{QKeySequence::DeleteStartOfWord, {}, MemoCommand::DeleteWordBefore},
    Binding{QKeySequence::DeleteEndOfWord, {}, MemoCommand::DeleteWordAfter},
    Binding{QKeySequence::InsertParagraphSeparator, {}, MemoCommand::NewLine},
    Binding{QKeySequence::InsertLineSeparator, {}, MemoCommand::NewLine},
    Binding{QKeySequence::UnknownKey, QKeyCombination(Qt::NoModifier, Qt::Key_Backspace),
            MemoCommand::Backspace},
    Binding{QKeySequence::UnknownKey, QKeyCombination(Qt::ShiftModifier, Qt::Key_Backspace),
            MemoCommand::Backspace},
    Binding{QKeySequence::Delete, {}, MemoCommand::Delete},
    Binding{QKeySequence::SelectNextChar, {}, MemoCommand::SelectNextChar},
    Binding{QKeySequence::SelectPreviousChar, {}, MemoCommand::SelectPreviousChar},
    Binding{QKeySequence::SelectNextWord, {}, MemoCommand::SelectNextWord},
    Binding{QKeySequence::SelectPreviousWord, {}, MemoCommand::SelectPreviousWord},
    Binding{QKeySequence::SelectNextLine, {}, MemoCommand::SelectNextRow},
    Binding{QKeySequence::SelectPreviousLine, {}, MemoCommand::SelectPreviousRow},
    Binding{QKeySequence::SelectEndOfLine, {}, MemoCommand::SelectRowEnd},
    Binding{QKeySequence::SelectStartOfLine, {}, MemoCommand::SelectRowStart},
    Binding{QKeySequence::SelectEndOfDocument, {}, MemoCommand::SelectTextEnd},
    Binding{QKeySequence::SelectStartOfDocument, {}, MemoCommand::SelectTextStart},
    Binding{QKeySequence::SelectNextPage, {}, MemoCommand::SelectNextPage},
    Binding{QKeySequence::SelectPreviousPage, {}, MemoCommand::SelectPreviousPage},
    Binding{QKeySequence::MoveToNextChar, {}, MemoCommand::NextChar},
    Binding{QKeySequence::MoveToPreviousChar, {}, MemoCommand::PreviousChar},
    Binding{QKeySequence::MoveToNextWord, {}, MemoCommand::NextWord},
    Binding{QKeySequence::MoveToPreviousWord, {}, MemoCommand::PreviousWord},
    Binding{QKeySequence::MoveToNextLine, {}, MemoCommand::NextRow},
    Binding{QKeySequence::MoveToPreviousLine, {}, MemoCommand::PreviousRow},
    Binding{QKeySequence::MoveToEndOfLine, {}, MemoCommand::RowEnd},
    Binding{QKeySequence::MoveToStartOfLine, {}, MemoCommand::RowStart},
    Binding{QKeySequence::MoveToEndOfDocument, {}, MemoCommand::TextEnd},
    Binding{QKeySequence::MoveToStartOfDocument, {}, MemoCommand::TextStart},
    Binding{QKeySequence::MoveToNextPage, {}, MemoCommand::NextPage},
    Binding{QKeySequence::MoveToPreviousPage, {}, MemoCommand::PreviousPage},
};

bool IsPrintable(const QString& text) {
    if (text.isEmpty())
        return false;
    // The first character whole: past the Basic Multilingual Plane (an emoji, a rare Han
    // character) it is a surrogate pair, neither half of which is printable alone.
    const bool pair = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
    return QChar::isPrint(pair ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode());
}

} // namespace

std::optional<MemoCommand> MemoCommandOf(const QKeyEvent& event) {
    // Printable text with no command modifier is typed: no edit or move key has such text.
    constexpr Qt::KeyboardModifiers typing =
        Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    if (IsPrintable(event.text()) && !(event.modifiers() & ~typing))
        return std::nullopt;
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    for (const Binding& binding : Bindings) {
        if (binding.standard != QKeySequence::UnknownKey ? event.matches(binding.standard)
                                                         : pressed == binding.combination)
            return binding.command;
    }
    return std::nullopt;
}

QString MemoTypedText(const QKeyEvent& event) {
    if (IsPrintable(event.text()) &&
        !(event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return event.text();
    return QString();
}
