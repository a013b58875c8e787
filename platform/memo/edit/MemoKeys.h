#pragma once

#include <QKeyEvent>
#include <QString>
#include <optional>

// What the memo does on a key: the one table from keys to commands. The editor runs the
// commands; the view reads the same table to claim these keys before the shortcuts of the
// menus and actions around it.
enum class MemoCommand {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    NextRow,
    PreviousRow,
    RowEnd,
    RowStart,
    TextEnd,
    TextStart,
    NextPage,
    PreviousPage,
    SelectNextChar,
    SelectPreviousChar,
    SelectNextWord,
    SelectPreviousWord,
    SelectNextRow,
    SelectPreviousRow,
    SelectRowEnd,
    SelectRowStart,
    SelectTextEnd,
    SelectTextStart,
    SelectNextPage,
    SelectPreviousPage,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    DeleteWordBefore,
    DeleteWordAfter,
    NewLine,
    Backspace,
    Delete,
};

// The command a key stands for, if any. Text typed with Shift (or AltGr) is typing, never
// a command, even where the desktop binds such a key to one.
std::optional<MemoCommand> MemoCommandOf(const QKeyEvent& event);
// The text a key types, or an empty string: printable text, without Ctrl or Meta.
QString MemoTypedText(const QKeyEvent& event);
