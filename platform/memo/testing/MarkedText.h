#pragma once

#include <QString>

// A text with its caret marked '|' and, where something is selected, its anchor '^', as the
// memo's tests write a state: "one ^two|" has "two" selected, the caret after it.
struct MarkedText {
    QString text;
    qint64 cursor = 0;
    qint64 anchor = 0;

    static MarkedText Parse(QString marked) {
        MarkedText result;
        const qsizetype caret = marked.indexOf(u'|');
        const qsizetype anchor = marked.indexOf(u'^');
        result.cursor = caret - (anchor >= 0 && anchor < caret);
        result.anchor = anchor < 0 ? result.cursor : anchor - (caret < anchor);
        result.text = marked.remove(u'|').remove(u'^');
        return result;
    }

    static QString Mark(QString text, qint64 cursor, qint64 anchor) {
        if (anchor != cursor && anchor > cursor)
            text.insert(anchor, u'^');
        text.insert(cursor, u'|');
        if (anchor != cursor && anchor < cursor)
            text.insert(anchor, u'^');
        return text;
    }
};
