/*
 * Presents a MemoView to assistive technology through Qt's accessibility text interfaces. The
 * installed factory wraps a view in an accessible object, whose methods read the view's editor
 * anew when asked and send edits, selection changes and scrolling through MemoView::Apply.
 * Questions about the text at, before or after an offset meet in Around, which turns an offset
 * into the bounds of a paragraph, row, sentence, word or character. Offsets count from the start
 * of the whole text, with the end exclusive; only PieceAround works within one line, so Around
 * converts on the way in and out.
 */
#include "MemoAccessible.h"

#include "MemoGeometry.h"
#include "MemoUnits.h"
#include "MemoUpdate.h"
#include "MemoView.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The class name is ignored because the cast decides, so classes derived from MemoView match too.
// A null result leaves the object to Qt's other factories.
QAccessibleInterface* MemoFactory(const QString& /*className*/, QObject* object) {
    if (auto* view = dynamic_cast<MemoView*>(object))
        return new MemoAccessible(view);
    return nullptr;
}

// Around settles the paragraph, line and no-boundary types before it calls this, so the default
// serves single characters: a grapheme keeps a base letter and its combining marks together.
QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

// A character, a word or a sentence is found in a stretch of its line around the offset, grown
// until both its ends lie at least StretchMargin inside the stretch (or at the line's ends):
// what decides a boundary lies next to it, but for runs of marks or flags longer than that.
constexpr std::size_t FirstStretchReach = 512;
constexpr std::size_t StretchMargin = 64;

// The piece of line `line` of boundary type `type` that holds the units at `at`, counted in
// the line.
MemoRange PieceAround(const MemoText& text, int line, std::int64_t at,
                      QTextBoundaryFinder::BoundaryType type) {
    // Needs 0 <= at < length, so that there is a unit to hold; Around answers for the line break
    // and the end of the text itself.
    const auto length = static_cast<std::int64_t>(text.LineLength(line));
    // Doubling must end: once the stretch covers the whole line, both ends are sure. For at = 1000
    // in a line of 10000 units, the first stretch is 488 to 1512, and a piece is accepted if it
    // starts at 552 or later and ends at 1448 or earlier; otherwise the next try takes 0 to 2024.
    for (auto reach = static_cast<std::int64_t>(FirstStretchReach);; reach *= 2) {
        const std::int64_t from = std::max<std::int64_t>(at - reach, 0);
        const std::int64_t to = std::min(at + reach, length);
        const QString stretch = QtViewOf(text.LineMid(line, static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to - from)))
                                    .toString();
        QTextBoundaryFinder finder(type, stretch);
        finder.setPosition(static_cast<qsizetype>(at - from));
        const qsizetype next = finder.toNextBoundary();
        // toNextBoundary has moved the finder, so it must be put back before looking the other
        // way. If the offset is itself a boundary the piece starts there; stepping back would
        // return the piece before it.
        finder.setPosition(static_cast<qsizetype>(at - from));
        const qsizetype previous =
            finder.isAtBoundary() ? static_cast<qsizetype>(at - from) : finder.toPreviousBoundary();
        const std::int64_t start = from + std::max<qsizetype>(previous, 0);
        const std::int64_t end = next < 0 ? to : from + next;
        const auto margin = static_cast<std::int64_t>(StretchMargin);
        // A cut through the middle of a word looks like a boundary to the finder, so an end close
        // to a cut isn't believed. An end of the line is no cut and needs no margin.
        const bool startSure = from == 0 || start >= from + margin;
        const bool endSure = to == length || end <= to - margin;
        if (startSure && endSure)
            return {start, end};
    }
}

} // namespace

void InstallMemoAccessibleFactory() {
    // The initialiser of a local static runs once, so repeated calls don't register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(MemoFactory);
        return true;
    }();
    (void)installed;
}

MemoAccessible::MemoAccessible(MemoView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

MemoView* MemoAccessible::View() const {
    // The unchecked cast holds because the constructor accepts nothing but a MemoView.
    return static_cast<MemoView*>(widget());
}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result travels as a void pointer, so it must already point at the requested base; the
    // casts make that adjustment, which a plain `this` would lack.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
    // Starts from the widget's own state, so flags such as focus and disabled are kept.
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString MemoAccessible::text(QAccessible::Text type) const {
    // The value is the text, of a large one its first MemoUpdate::AnnouncedUnits, as an
    // edit's announcement carries: a screen reader reads a text of any size through the text
    // interface, by ranges.
    if (type == QAccessible::Value) {
        const MemoText& text = View()->Editor().Model().Text();
        return MemoAnnouncedText(text, 0, text.Length());
    }
    return QAccessibleWidget::text(type);
}

void MemoAccessible::setText(QAccessible::Text type, const QString& text) {
    MemoGuarded([&] {
        if (type == QAccessible::Value)
            View()->Apply([&](MemoEditor& e) {
                return e.Replace(0, View()->Editor().Model().Text().Length(), text);
            });
        else
            QAccessibleWidget::setText(type, text);
    });
}

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // There is at most one selection, with index 0. For another index, or with nothing selected,
    // both offsets stay 0.
    if (selectionIndex != 0 || !View()->Editor().HasSelection())
        return;
    *startOffset = static_cast<int>(View()->Editor().Selection().Start());
    *endOffset = static_cast<int>(View()->Editor().Selection().End());
}

int MemoAccessible::selectionCount() const {
    return View()->Editor().HasSelection() ? 1 : 0;
}

void MemoAccessible::addSelection(int startOffset, int endOffset) {
    // With a single selection to hold, adding one replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        View()->Apply([&](MemoEditor& e) {
            // Collapses the selection onto the cursor, which therefore stays where it is.
            return e.SetSelection(View()->Editor().Cursor(), View()->Editor().Cursor());
        });
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    MemoGuarded([&] {
        if (selectionIndex == 0)
            View()->Apply([&](MemoEditor& e) { return e.SetSelection(startOffset, endOffset); });
    });
}

int MemoAccessible::cursorPosition() const {
    return static_cast<int>(View()->Editor().Cursor());
}

void MemoAccessible::setCursorPosition(int position) {
    MemoGuarded(
        [&] { View()->Apply([&](MemoEditor& e) { return e.SetSelection(position, position); }); });
}

QString MemoAccessible::text(int startOffset, int endOffset) const {
    return View()->Editor().TextRange(startOffset, endOffset);
}

int MemoAccessible::characterCount() const {
    return static_cast<int>(View()->Editor().Model().Text().Length());
}

void MemoAccessible::Around(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const {
    MemoView* view = View();
    const MemoText& text = view->Editor().Model().Text();
    const int length = characterCount();
    // The length itself is a valid offset, the place after the last unit; anything beyond either
    // end is moved to that end.
    offset = std::clamp(offset, 0, length);
    if (type == QAccessible::NoBoundary) {
        *start = 0;
        *end = length;
        return;
    }
    const int line = text.LineAt(offset);
    const auto lineStart = static_cast<int>(text.LineStart(line));
    const auto lineLength = static_cast<int>(text.LineLength(line));
    const bool lastLine = line == text.LineCount() - 1;
    // A line's pieces end with its break, which belongs to its last row and its paragraph.
    const int lineEnd = lineStart + lineLength + (lastLine ? 0 : 1);
    // A line starting at 10 with 5 units has its break at 15 and spans 10 to 16, or 10 to 15 if it
    // is the last.
    if (type == QAccessible::ParagraphBoundary) {
        *start = lineStart;
        *end = lineEnd;
        return;
    }
    if (type == QAccessible::LineBoundary) {
        MemoEditor& editor = view->Editor();
        // A row is a line as laid out, so a wrapped line has several. If a line from 10 to 60
        // wraps at 40, its first row ends at 40, while the second reaches the line's end and takes
        // the break too, ending at 61.
        const MemoRange row = MemoGeometry::RowSpan(
            editor.Model(), editor.Layouts(),
            MemoGeometry::PlaceOf(MemoGeometry::SpotOf(editor.Model(), editor.Layouts(), offset)));
        *start = static_cast<int>(row.start);
        *end = row.end >= lineStart + lineLength ? lineEnd : static_cast<int>(row.end);
        return;
    }
    // PieceAround sees a line without its break, so the break is answered here as a piece of one
    // unit. At the end of the text the piece is empty.
    if (offset >= lineStart + lineLength) {
        // The line break, or the end of the text.
        *start = offset;
        *end = std::min(offset + 1, length);
        return;
    }
    const MemoRange piece = PieceAround(text, line, offset - lineStart, FinderType(type));
    *start = lineStart + static_cast<int>(piece.start);
    *end = lineStart + static_cast<int>(piece.end);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int* startOffset, int* endOffset) const {
    Around(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    Around(offset, boundaryType, &start, &end);
    // Nothing precedes a piece that starts at 0, which is reported as -1 for both offsets and an
    // empty string.
    if (start == 0) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    // The unit just before this piece belongs to the previous one. In "ab\ncd", the paragraph at
    // offset 4 starts at 3, so offset 2 is looked up and gives 0 to 3.
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    Around(offset, boundaryType, &start, &end);
    if (end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    // The end is exclusive, so it is already the first offset of the next piece.
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QRect MemoAccessible::characterRect(int offset) const {
    const QRect local = View()->CharacterRect(offset);
    // Only the corner needs mapping to the screen; the size carries over unchanged.
    return QRect(View()->mapToGlobal(local.topLeft()), local.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    return static_cast<int>(View()->PositionAt(View()->mapFromGlobal(point)));
}

void MemoAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    MemoGuarded([&] {
        // Scrolls by the start alone; the end of the substring has no influence.
        View()->Apply([&](MemoEditor& e) { return e.Viewport().ScrollToPosition(startIndex); });
    });
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // Plain text: one run, no attributes.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void MemoAccessible::deleteText(int startOffset, int endOffset) {
    MemoGuarded([&] {
        View()->Apply([&](MemoEditor& e) {
            // The interface passes an end, Replace takes a length: deleting 5 to 8 becomes
            // Replace(5, 3) with an empty string.
            return e.Replace(startOffset, endOffset - startOffset, QString());
        });
    });
}

void MemoAccessible::insertText(int offset, const QString& text) {
    // A length of 0 removes nothing, which makes the replacement a pure insertion.
    MemoGuarded([&] { View()->Apply([&](MemoEditor& e) { return e.Replace(offset, 0, text); }); });
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // Removal and insertion go in as one Replace, so there is no intermediate text with the old
    // range gone and the new one still absent.
    MemoGuarded([&] {
        View()->Apply(
            [&](MemoEditor& e) { return e.Replace(startOffset, endOffset - startOffset, text); });
    });
}
