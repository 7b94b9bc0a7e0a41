/*
 * Keeps each block of the document as a row of short slices and answers Qt's painting and
 * hit-testing calls from them. A change first empties the layouts of the blocks it touched, then
 * LayOut fills just the empty ones, restacks all the rows and reports the size. A block without
 * lines is thus the one mark for "needs layout", and painting and hit testing pass over it. Both
 * find their slice by binary search, which relies on the slices of a row running left to right.
 */
#include "platform/controls/LineLayout.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// Height has to look at all the slices: they are shifted down to share a baseline, so the tallest
// need not reach lowest. With one at y 0 of height 20 and one at y 4 of height 18, the row is 22
// high.
QRectF RowRect(const QTextLayout &layout)
{
    if (layout.lineCount() == 0)
        return {};
    const QTextLine first = layout.lineAt(0);
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        height = std::max(height, line.y() + line.height());
    }
    // Slices abut, so the ends alone give the width: a first slice at 0 and a last one at 1800
    // with 200 of text make 2000.
    return QRectF(layout.position(), QSizeF(last.x() + last.naturalTextWidth() - first.x(), height));
}

} // namespace

TLineLayout::TLineLayout(QTextDocument *doc) : QAbstractTextDocumentLayout(doc)
{
    // Tells QTextEdit that a new width of the field changes nothing here.
    setProperty("contentHasAlignment", false);
    // Emitted before documentChanged for every change of the contents.
    connect(doc, &QTextDocument::contentsChange, this, &TLineLayout::ContentsChange);
}

void TLineLayout::SetHeld(bool held)
{
    if (held == FHeld)
        return;
    FHeld = held;
    if (!held) {
        // Blocks lost their lines when the hold began, so this lays out the whole text.
        LayOut();
        return;
    }
    // Qt visits every laid-out line of a block at every insertion into it:
    // a held text, which is about to be rebuilt, keeps none.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        b.clearLayout();
}

void TLineLayout::ContentsChange(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    const QTextDocument *doc = document();
    // The range is inclusive: 5 characters added at 10 clear the block holding 10 through the one
    // holding 15. A pure deletion clears the one block left at the place. If the position lies
    // past the end, this block is invalid, matches none in the loop, and everything from the first
    // block on is cleared.
    const QTextBlock last = doc->findBlock(from + charsAdded);
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        b.clearLayout();
        if (b == last)
            break;
    }
}

void TLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(from);
    Q_UNUSED(charsRemoved);
    Q_UNUSED(charsAdded);
    LayOut();
}

void TLineLayout::LayOut()
{
    // FSize keeps its last value during a hold, so documentSize goes on reporting it.
    if (FHeld)
        return;
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    qreal y = margin;
    qreal width = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextLayout *layout = b.layout();
        if (layout->lineCount() == 0) // new, or cleared by a change
            LayOutBlock(b);
        // Rows are placed again even where their slices are kept, since a row above may have
        // changed its height.
        layout->setPosition(QPointF(margin, y));
        const QRectF row = RowRect(*layout);
        y += row.height();
        width = std::max(width, row.width());
    }
    // y already includes the top margin, the width neither side. With margin 4, two rows 20 high
    // and 100 wide, y ends at 44 and the size is 108 by 48.
    const QSizeF size(width + 2 * margin, y + margin);
    if (size != FSize) {
        FSize = size;
        emit documentSizeChanged(size);
    }
    // Sent even when the size is the same: a change of colour, for one, leaves it so and still
    // needs a repaint.
    emit update();
}

void TLineLayout::LayOutBlock(const QTextBlock &block)
{
    QTextLayout *layout = block.layout();
    QTextOption option = block.document()->defaultTextOption();
    // Slices of exactly SliceLength characters; spaces at a slice's end keep
    // their width, so the next slice starts where a single line would go on.
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    // Shaped glyphs are kept for the paints and caret measures that follow.
    layout->setCacheEnabled(true);
    // Lines can be created only between beginLayout and endLayout. An empty block still gets one
    // line, which gives its row a height and keeps it from looking unlaid. A block of 600
    // characters gets slices of 256, 256 and 88.
    layout->beginLayout();
    qreal x = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setNumColumns(SliceLength);
        line.setPosition(QPointF(x, 0));
        x += line.naturalTextWidth();
    }
    layout->endLayout();
    // One baseline for all slices, as on a single line.
    qreal ascent = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        ascent = std::max(ascent, layout->lineAt(i).ascent());
    // A second pass, because the greatest ascent is known only once all slices exist. With ascents
    // 12 and 20 the first slice moves down by 8 and the second stays at 0.
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        line.setPosition(QPointF(line.x(), ascent - line.ascent()));
    }
}

// An x left of the row gives slice 0, and so does a layout without lines, so callers check for
// lines first.
int TLineLayout::SliceAt(const QTextLayout &layout, qreal x)
{
    // The slices lie left to right: the last one that starts at or before x.
    int low = 0;
    int high = layout.lineCount() - 1;
    while (low < high) {
        // Rounded up, or low = mid would repeat forever once high is low + 1. For starts 0, 1800,
        // 3600 and x 2000: mid 1 raises low to 1, mid 2 lowers high to 1, and the answer is 1.
        const int mid = (low + high + 1) / 2;
        if (layout.lineAt(mid).x() <= x)
            low = mid;
        else
            high = mid - 1;
    }
    return std::max(low, 0);
}

void TLineLayout::draw(QPainter *painter, const PaintContext &context)
{
    const QTextDocument *doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF row = blockBoundingRect(b);
        // Without a valid clip all rows are drawn. A row that just touches the clip's edge is
        // drawn too.
        if (context.clip.isValid() && (row.bottom() < context.clip.top() || row.top() > context.clip.bottom()))
            continue;
        DrawBlock(painter, b, context);
    }
}

void TLineLayout::DrawBlock(QPainter *painter, const QTextBlock &block, const PaintContext &context) const
{
    const QTextLayout *layout = block.layout();
    const int count = layout->lineCount();
    if (count == 0)
        return;
    const QPointF origin = layout->position();
    constexpr qreal Far = std::numeric_limits<qreal>::max() / 4;
    // Slice positions are relative to the layout, so the clip is moved into its coordinates before
    // the search.
    const qreal left = context.clip.isValid() ? context.clip.left() - origin.x() : -Far;
    const qreal right = context.clip.isValid() ? context.clip.right() - origin.x() : Far;
    const int first = SliceAt(*layout, left);
    int last = first;
    while (last + 1 < count && layout->lineAt(last + 1).x() <= right)
        ++last;

    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (int i = first; i <= last; ++i)
        layout->lineAt(i).draw(painter, origin);

    // Selections: their background, then their characters again in the
    // selection's colour.
    const qreal rowHeight = RowRect(*layout).height();
    const int start = block.position();
    // The length counts the block's separator, so the caret at the end of the text still falls
    // inside this block, and a position belongs to one block only.
    const int end = start + block.length();
    for (const Selection &selection : context.selections) {
        const int from = std::max(selection.cursor.selectionStart(), start) - start;
        const int to = std::min(selection.cursor.selectionEnd(), end) - start;
        if (from >= to)
            continue;
        for (int i = first; i <= last; ++i) {
            const QTextLine line = layout->lineAt(i);
            // The selection is cut to each slice: 200 to 300 on the slice covering 256 to 511
            // leaves 256 to 300.
            const int a = std::max(from, line.textStart());
            const int z = std::min(to, line.textStart() + line.textLength());
            if (a >= z)
                continue;
            const qreal x1 = line.cursorToX(a);
            const qreal x2 = line.cursorToX(z);
            // In right-to-left text the later position has the smaller x, hence the minimum and
            // the absolute value. The row's height makes backgrounds of unequal slices line up.
            const QRectF area(origin.x() + std::min(x1, x2), origin.y(), std::abs(x2 - x1), rowHeight);
            if (selection.format.hasProperty(QTextFormat::BackgroundBrush))
                painter->fillRect(area, selection.format.background());
            painter->save();
            // The whole slice may be drawn again below; the clip lets only its selected part
            // through.
            painter->setClipRect(area, Qt::IntersectClip);
            if (selection.format.hasProperty(QTextFormat::ForegroundBrush)) {
                painter->setPen(selection.format.foreground().color());
                const auto runs = line.glyphRuns(a, z - a);
                for (const QGlyphRun &run : runs)
                    painter->drawGlyphRun(origin, run);
            } else {
                line.draw(painter, origin);
            }
            painter->restore();
        }
    }
    painter->restore();

    // A negative position draws no caret.
    if (context.cursorPosition >= start && context.cursorPosition < end) {
        const QVariant cursorWidth = property("cursorWidth"); // set by QTextEdit
        const int width = cursorWidth.isValid() ? cursorWidth.toInt() : 1;
        painter->setPen(context.palette.color(QPalette::Text));
        // drawCursor adds the layout's own position.
        layout->drawCursor(painter, QPointF(), context.cursorPosition - start, width);
    }
}

// A point above the first row counts as on that row, and one below the last as on the last,
// because hit keeps the latest laid-out block. An exact hit refuses both.
int TLineLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument *doc = document();
    QTextBlock hit;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() == 0)
            continue; // not laid out
        const QRectF row = blockBoundingRect(b);
        hit = b;
        if (point.y() < row.bottom())
            break;
    }
    if (!hit.isValid())
        return -1;
    const QTextLayout *layout = hit.layout();
    const QRectF row = blockBoundingRect(hit);
    if (accuracy == Qt::ExactHit && !row.contains(point))
        return -1;
    const qreal x = point.x() - layout->position().x();
    const QTextLine line = layout->lineAt(SliceAt(*layout, x));
    return hit.position() + line.xToCursor(x);
}

int TLineLayout::pageCount() const
{
    return 1;
}

QSizeF TLineLayout::documentSize() const
{
    return FSize;
}

QRectF TLineLayout::frameBoundingRect(QTextFrame *frame) const
{
    Q_UNUSED(frame);
    // Any frame gets the whole document's area.
    return QRectF(QPointF(0, 0), FSize);
}

QRectF TLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || !block.layout())
        return {};
    return RowRect(*block.layout());
}
