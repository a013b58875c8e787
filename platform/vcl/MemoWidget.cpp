#include "MemoWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

namespace {
// Room left for the cursor and rounding before a line counts as surely fitting.
constexpr qreal WidthReserve = 4;
constexpr char16_t ParagraphSeparator = 0x2029;
} // namespace

MemoWidget::MemoWidget(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus, as in an edit control that does not want tabs.
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { cachedRows_ = -1; });
}

void MemoWidget::SetFinalGeometry(const QRect& geometry) {
    const QSize old = size();
    const QSize oldViewport = viewport()->size();
    setGeometry(geometry);
    if (!isVisible()) {
        ensurePolished();
        // A hidden widget gets its resize events only when shown. Send them now: the one to
        // the editor places its viewport, the one to the viewport makes the editor wrap the
        // document at the viewport's width.
        QResizeEvent resize(geometry.size(), old);
        QCoreApplication::sendEvent(this, &resize);
        QResizeEvent viewportResize(viewport()->size(), oldViewport);
        QCoreApplication::sendEvent(viewport(), &viewportResize);
    }
}

void MemoWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        advanceBounds_.clear();
        cachedRows_ = -1;
    }
    QPlainTextEdit::changeEvent(event);
}

qreal MemoWidget::AdvanceBound(char16_t unit) {
    if (advanceBounds_.empty())
        advanceBounds_.assign(0x10000, -1.0F);
    float& bound = advanceBounds_[unit];
    if (bound < 0)
        bound = static_cast<float>(
            std::ceil(QFontMetricsF(document()->defaultFont()).horizontalAdvance(QChar(unit))) + 1);
    return bound;
}

bool MemoWidget::FitsOnOneRow(QStringView line, qreal available) {
    qreal width = 0;
    for (const QChar c : line) {
        const char16_t unit = c.unicode();
        // Tabs, controls, surrogates and marks do not measure alone: lay the line out.
        if (unit < 0x20 || (unit >= 0xD800 && unit < 0xE000) || unit == 0x2028 ||
            (unit >= 0x7F && c.isMark()))
            return false;
        width += AdvanceBound(unit);
        if (width > available)
            return false;
    }
    return true;
}

int MemoWidget::RowCount() {
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    // The editor hands the document layout its viewport's width to wrap at.
    const qreal textWidth = lineWrapMode() == WidgetWidth ? viewport()->width() : 0;
    if (cachedRows_ >= 0 && textWidth == cachedWidth_)
        return cachedRows_;

    QTextDocument* doc = document();
    // No width yet means no wrapping, as in the document layout itself.
    const qreal available = textWidth > 0 ? textWidth - 2 * doc->documentMargin() - WidthReserve
                                          : qreal(INT_MAX);
    const QString text = doc->toRawText();
    const QStringView all(text);
    int rows = 0;
    qsizetype start = 0;
    bool lastEmpty = false;
    for (;;) {
        qsizetype end = all.indexOf(QChar(ParagraphSeparator), start);
        if (end < 0)
            end = all.size();
        const QStringView line = all.mid(start, end - start);
        if (FitsOnOneRow(line, available)) {
            ++rows;
        } else {
            const QTextBlock block = doc->findBlock(static_cast<int>(start));
            layout->ensureBlockLayout(block);
            rows += std::max(1, block.layout()->lineCount());
        }
        lastEmpty = line.isEmpty();
        if (end == all.size())
            break;
        start = end + 1;
    }
    if (lastEmpty)
        --rows;
    cachedRows_ = rows;
    cachedWidth_ = textWidth;
    return rows;
}
