#include "private/MemoWidget.h"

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
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        cachedRows_ = -1;
        knownText_.clear();
    });
}

void MemoWidget::SetText(const QString& text) {
    setPlainText(text);
    // The document splits lines at more than '\n'; keep the string only when it holds no
    // other separator, so that its lines are the document's blocks.
    const bool plainLines = !text.contains(u'\r') && !text.contains(QChar(ParagraphSeparator)) &&
                            !text.contains(QChar(0xFDD0)) && !text.contains(QChar(0xFDD1));
    knownText_ = plainLines ? text : QString();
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
        advanceBounds_.clear(); // measured again on the next count
        cachedRows_ = -1;
    }
    QPlainTextEdit::changeEvent(event);
}

void MemoWidget::MeasureFont() {
    advanceBounds_.assign(0x10000, -1.0F);
    asciiBound_ = 0;
    for (char16_t unit = 0x20; unit < 0x7F; ++unit)
        asciiBound_ = std::max(asciiBound_, AdvanceBound(unit));
}

qreal MemoWidget::AdvanceBound(char16_t unit) {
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

int MemoWidget::RowsOf(QStringView line, qsizetype position, qreal available) {
    if (FitsOnOneRow(line, available))
        return 1;
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    const QTextBlock block = document()->findBlock(static_cast<int>(position));
    layout->ensureBlockLayout(block);
    return std::max(1, block.layout()->lineCount());
}

int MemoWidget::RowCount() {
    // The editor hands the document layout its viewport's width to wrap at.
    const qreal textWidth = lineWrapMode() == WidgetWidth ? viewport()->width() : 0;
    if (cachedRows_ >= 0 && textWidth == cachedWidth_)
        return cachedRows_;
    if (advanceBounds_.empty())
        MeasureFont();

    // No width yet means no wrapping, as in the document layout itself.
    const qreal available = textWidth > 0
                                ? textWidth - 2 * document()->documentMargin() - WidthReserve
                                : qreal(INT_MAX);
    const auto asciiFitting = static_cast<qsizetype>(available / asciiBound_);
    QString raw;
    QStringView all = knownText_;
    char16_t separator = u'\n';
    if (knownText_.isNull()) {
        raw = document()->toRawText();
        all = raw;
        separator = ParagraphSeparator;
    }

    // One pass: a line of printable ASCII short enough is one row without measuring.
    const char16_t* text = all.utf16();
    const qsizetype size = all.size();
    int rows = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        bool printableAscii = true;
        for (; end < size && text[end] != separator; ++end)
            printableAscii &= static_cast<char16_t>(text[end] - 0x20) < 0x5F;
        const qsizetype length = end - start;
        rows += printableAscii && length <= asciiFitting
                    ? 1
                    : RowsOf(all.mid(start, length), start, available);
        if (end == size) {
            // An empty last line is not counted.
            rows -= length == 0;
            break;
        }
        start = end + 1;
    }
    cachedRows_ = rows;
    cachedWidth_ = textWidth;
    return rows;
}
