/*
 * Builds a context menu from the editor's state at the time of the call. An entry only passes its
 * command to the caller's function, so nothing here changes the editor itself. The enabled states
 * are read once and do not follow later edits, so a menu has to be built anew to reflect them.
 */
#include "MemoMenu.h"

#include <QKeySequence>
#include <QMenu>

namespace {

// QMenu shows what follows a tab in its shortcut column; this registers no shortcut, and a key
// without a binding adds no tab.
QString ShortcutText(QKeySequence::StandardKey key) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QString()
                          : QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText);
}

} // namespace

QMenu* CreateMemoMenu(QWidget* parent, const MemoEditor& editor, const MemoMenuTexts& texts,
                      const std::function<void(MemoCommand)>& run) {
    auto* menu = new QMenu(parent);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                   MemoCommand command) {
        QAction* item = menu->addAction(text + ShortcutText(key));
        item->setEnabled(enabled);
        // The menu outlives this call, so run is captured by copy.
        QObject::connect(item, &QAction::triggered, menu, [run, command] { run(command); });
    };
    const bool selection = editor.HasSelection();
    add(texts.undo, QKeySequence::Undo, editor.CanUndo(), MemoCommand::Undo);
    add(texts.redo, QKeySequence::Redo, editor.CanRedo(), MemoCommand::Redo);
    menu->addSeparator();
    add(texts.cut, QKeySequence::Cut, selection, MemoCommand::Cut);
    add(texts.copy, QKeySequence::Copy, selection, MemoCommand::Copy);
    add(texts.paste, QKeySequence::Paste, editor.CanPaste(), MemoCommand::Paste);
    // With a selection, Delete takes it.
    add(texts.remove, QKeySequence::UnknownKey, selection, MemoCommand::Delete);
    menu->addSeparator();
    const std::int64_t length = editor.Model().Text().Length();
    const bool all = editor.Selection().Start() == 0 && editor.Selection().End() == length;
    add(texts.selectAll, QKeySequence::SelectAll, length > 0 && !all, MemoCommand::SelectAll);
    return menu;
}
