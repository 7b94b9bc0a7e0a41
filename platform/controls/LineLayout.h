#pragma once

#include <QAbstractTextDocumentLayout>

class QTextBlock;
class QTextLayout;

// The layout of the rich-text field: every line of the document on one row,
// never wrapped, the rows one under the other.
//
// Qt's own document layout keeps a block as one QTextLine, so that every
// paint, every caret move and every measure of the caret goes over all of
// it: on a block of a million characters each of those takes most of a
// second. Here a line is laid out in short slices placed side by side, on a
// common baseline, so that it looks the same; a paint draws the slices in
// view, and a caret move measures one slice.
class TLineLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT

public:
    // Characters in a slice: a whole line of the usual length.
    static constexpr int SliceLength = 256;

    explicit TLineLayout(QTextDocument *doc);

    // While held the text is not laid out; releasing lays out what changed.
    void SetHeld(bool held);
    bool Held() const { return FHeld; }

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // A change of the text or of its formats: the lines it touched are laid
    // out again. (Qt also calls documentChanged when only the page size
    // changed, which changes nothing here.)
    void ContentsChange(int from, int charsRemoved, int charsAdded);
    // Lays out every line that has no layout yet, places the rows and reports
    // the new size.
    void LayOut();
    static void LayOutBlock(const QTextBlock &block);
    // The first slice of the layout that reaches x (in the layout's own coordinates).
    static int SliceAt(const QTextLayout &layout, qreal x);
    void DrawBlock(QPainter *painter, const QTextBlock &block, const PaintContext &context) const;

    bool FHeld = false;
    QSizeF FSize;
};
