#pragma once

#include "MemoEditor.h"

#include <QString>
#include <functional>

class QMenu;
class QWidget;

// The memo's context menu: its texts (the layer gives them in the window's language) and the
// menu itself, each entry enabled only when it can act.
struct MemoMenuTexts {
    QString undo = QStringLiteral("&Undo");
    QString redo = QStringLiteral("&Redo");
    QString cut = QStringLiteral("Cu&t");
    QString copy = QStringLiteral("&Copy");
    QString paste = QStringLiteral("&Paste");
    QString remove = QStringLiteral("Delete");
    QString selectAll = QStringLiteral("Select All");
};

// A new menu (the caller owns it) whose entries run `run` with their command.
QMenu* CreateMemoMenu(QWidget* parent, const MemoEditor& editor, const MemoMenuTexts& texts,
                      const std::function<void(MemoCommand)>& run);
