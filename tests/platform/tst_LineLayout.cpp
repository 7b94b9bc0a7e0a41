// The field's layout: a long line laid out in slices must look and behave
// as one line.
#include "platform/controls/LineLayout.h"
#include "platform/controls/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// Positions in these tests are given relative to this length, so they stay at the slice ends if it
// changes. Position Slice lies between the first slice and the second.
constexpr int Slice = TLineLayout::SliceLength;

// A field on screen, with room for long texts.
struct TShownField
{
    // A constructor cannot use QVERIFY to stop the test, so the outcome of the wait is kept in ok,
    // which each test checks before going on.
    TShownField()
    {
        // Raised before any text goes in, so that a length limit does not cut off texts of several
        // slices.
        edit.SetMaxLength(100000);
        edit.resize(300, 47);
        edit.show();
        ok = QTest::qWaitForWindowExposed(&edit);
    }
    TRichEdit edit;
    bool ok = false;
};

// The x of every caret position of the first line, as the field lays it out.
QList<qreal> CaretXs(const QTextDocument &doc)
{
    // Only the first block is read, so a text with line breaks would be compared up to its first
    // break.
    const QTextBlock block = doc.begin();
    const QTextLayout *layout = block.layout();
    QList<qreal> xs;
    // The block's length counts its closing separator, so the caret position after the last
    // character is included: a text of n characters gives n + 1 values.
    for (int pos = 0; pos < block.length(); ++pos) {
        const QTextLine line = layout->lineForTextPosition(pos);
        // The layout's own position is added so that both layouts are measured in document
        // coordinates. A position that no line covers is marked with -1.
        xs.append(line.isValid() ? layout->position().x() + line.cursorToX(pos) : -1);
    }
    return xs;
}

// The same, laid out by Qt's own layout as one line.
QList<qreal> OneLineCaretXs(const QTextDocument &doc)
{
    // Works on a clone, because changing the layout or wrap mode of the field's own document would
    // destroy what is being tested.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->setDocumentLayout(nullptr); // the default layout
    QTextOption option = copy->defaultTextOption();
    // Without this the default layout could break the text at the document's width, and the
    // reference would not be one line.
    option.setWrapMode(QTextOption::NoWrap);
    copy->setDefaultTextOption(option);
    copy->documentLayout()->documentSize(); // lays it out
    return CaretXs(*copy);
}

// Whether any pixel of the column at x, within the row, has the colour.
bool ColumnHasColour(const QImage &image, int x, int top, int bottom, QColor colour)
{
    // Stops the program instead of returning false: a column out of view would otherwise satisfy
    // the checks that expect no highlight.
    if (x < 0 || x >= image.width())
        qFatal("column %d is not in view", x);
    // The row may reach beyond the grabbed image, so it is cut to the rows that exist; bottom
    // itself is left out.
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        if (image.pixelColor(x, y) == colour)
            return true;
    return false;
}

} // namespace

// Each test makes a field of its own, so no text, caret or scroll position carries over. A slice
// is one QTextLine of the block's layout, which lets the tests inspect slices through Qt's own
// classes.
class TestLineLayout : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a test with its _data slot by name and runs the test once for each row.
    void slicesSitWhereOneLineWould_data();
    void slicesSitWhereOneLineWould();
    void keysMoveOverTheWholeLine_data();
    void keysMoveOverTheWholeLine();
    void upAndDownGoToTheOtherLine();
    void clickPlacesTheCaretInALaterSlice_data();
    void clickPlacesTheCaretInALaterSlice();
    void selectionIsPaintedAcrossASliceEnd();
    void caretIsDrawnWhereTheFieldPutsIt_data();
    void caretIsDrawnWhereTheFieldPutsIt();
};

void TestLineLayout::slicesSitWhereOneLineWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boldEvery"); // 0: none
    QTest::addColumn<int>("deleteAt");  // -1: no edit
    // 15 characters repeated 50 times make 750, which has to be more than two slices for the line
    // count check in the test.
    const QString letters = QString(QStringLiteral("Бегущая строка ")).repeated(50);
    QTest::newRow("letters") << letters << 0 << -1;
    // The four spaces take positions Slice - 2 to Slice + 1 and so straddle the first slice end;
    // the next three start at 2 * Slice + 1, just past the second. Line breaking treats spaces at
    // a line's end in its own way, which could shift the slice that follows.
    QTest::newRow("spaces at the slice ends")
        << QString(QStringLiteral("x")).repeated(Slice - 2) + QString(4, u' ')
               + QString(QStringLiteral("y")).repeated(Slice - 1) + QString(3, u' ') + QStringLiteral("end")
        << 0 << -1;
    QTest::newRow("bold and plain runs") << letters << 7 << -1;
    // The edit falls ten characters into the second slice, so the slices from there on have to be
    // laid out again with one character less.
    QTest::newRow("after a deletion in the second slice") << letters << 5 << Slice + 10;
}

void TestLineLayout::slicesSitWhereOneLineWould()
{
    QFETCH(QString, text);
    QFETCH(int, boldEvery);
    QFETCH(int, deleteAt);
    TShownField field;
    QVERIFY(field.ok);
    QTextCursor c(field.edit.document());
    c.insertText(text);
    if (boldEvery > 0) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Every other run is made bold: with 7, characters 0 to 6 are bold, 7 to 13 plain, 14 to
        // 20 bold again. The condition keeps the end of each run inside the text.
        for (int at = 0; at + boldEvery < text.size(); at += 2 * boldEvery) {
            c.setPosition(at);
            c.setPosition(at + boldEvery, QTextCursor::KeepAnchor);
            // Merging changes the weight alone and keeps the rest of the format.
            c.mergeCharFormat(bold);
        }
    }
    // Comes after the formatting, so that the deletion hits a line of mixed runs.
    if (deleteAt >= 0) {
        c.setPosition(deleteAt);
        c.deleteChar();
    }
    const QTextLayout *layout = field.edit.document()->begin().layout();
    // With a third slice, an error in a slice's start can also be seen adding up over more than
    // one slice end.
    QVERIFY2(layout->lineCount() > 2, "the text must reach a third slice");

    const QList<qreal> sliced = CaretXs(*field.edit.document());
    const QList<qreal> whole = OneLineCaretXs(*field.edit.document());
    QCOMPARE(sliced.size(), whole.size());
    // Half a pixel is allowed for rounding where a slice starts. Each position is compared, so a
    // gap or overlap at a slice end shows up at the first caret after it.
    for (int pos = 0; pos < sliced.size(); ++pos)
        QVERIFY2(qAbs(sliced[pos] - whole[pos]) < 0.5,
                 qPrintable(QStringLiteral("position %1: %2, one line %3").arg(pos).arg(sliced[pos]).arg(whole[pos])));
    // One baseline for all slices.
    const qreal baseline = layout->lineAt(0).y() + layout->lineAt(0).ascent();
    // Slices may differ in ascent when only some hold bold text, so their tops may differ too: y 0
    // with ascent 12 and y 2 with ascent 10 share the baseline 12.
    for (int i = 1; i < layout->lineCount(); ++i)
        QCOMPARE(layout->lineAt(i).y() + layout->lineAt(i).ascent(), baseline);
    // The field scrolls over the whole width.
    QVERIFY(field.edit.horizontalScrollBar()->maximum() + field.edit.viewport()->width() >= int(whole.last()));
}

void TestLineLayout::keysMoveOverTheWholeLine_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");
    // Three full slices and a short fourth of 20 characters, so End has several slice ends to
    // pass.
    const int length = 3 * Slice + 20;
    QTest::newRow("End from the start") << 0 << int(Qt::Key_End) << 0 << length << length;
    QTest::newRow("Home from the third slice") << 2 * Slice + 5 << int(Qt::Key_Home) << 0 << 0 << 0;
    // With Shift the anchor stays at the starting position; in the rows without it, anchor and
    // position end up equal.
    QTest::newRow("Shift+End selects to the end") << Slice + 1 << int(Qt::Key_End) << int(Qt::ShiftModifier) << length << Slice + 1;
    QTest::newRow("Shift+Home selects to the start") << 2 * Slice << int(Qt::Key_Home) << int(Qt::ShiftModifier) << 0 << 2 * Slice;
    // The end of one slice and the start of the next are the same caret position. The next four
    // rows check that it takes a single key press to reach and a single one to leave, in either
    // direction.
    QTest::newRow("Right onto a slice end") << Slice - 1 << int(Qt::Key_Right) << 0 << Slice << Slice;
    QTest::newRow("Right from a slice end") << Slice << int(Qt::Key_Right) << 0 << Slice + 1 << Slice + 1;
    QTest::newRow("Left onto a slice end") << Slice + 1 << int(Qt::Key_Left) << 0 << Slice << Slice;
    QTest::newRow("Left from a slice end") << Slice << int(Qt::Key_Left) << 0 << Slice - 1 << Slice - 1;
    // To Qt a slice is a line of its own, so moving up by lines could jump from Slice + 7 into the
    // first slice. The caret has to stay, as there is no other row.
    QTest::newRow("Up on the only line stays") << Slice + 7 << int(Qt::Key_Up) << 0 << Slice + 7 << Slice + 7;
    QTest::newRow("Down on the only line stays") << 7 << int(Qt::Key_Down) << 0 << 7 << 7;
    QTest::newRow("Page Up on the only line stays") << Slice + 7 << int(Qt::Key_PageUp) << 0 << Slice + 7 << Slice + 7;
    QTest::newRow("Page Down on the only line stays") << 7 << int(Qt::Key_PageDown) << 0 << 7 << 7;
}

void TestLineLayout::keysMoveOverTheWholeLine()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, position);
    QFETCH(int, anchor);
    TShownField field;
    QVERIFY(field.ok);
    field.edit.SetSelText(QByteArray(3 * Slice + 20, 'w'));
    field.edit.SetSelStart(from);
    QTest::keyClick(&field.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Position and anchor are checked apart, because the start of a selection alone would not tell
    // which end the caret is at.
    QCOMPARE(field.edit.textCursor().position(), position);
    QCOMPARE(field.edit.textCursor().anchor(), anchor);
}

void TestLineLayout::upAndDownGoToTheOtherLine()
{
    TShownField field;
    QVERIFY(field.ok);
    const int length = 2 * Slice;
    field.edit.SetSelText(QByteArray(length, 'a') + "\r\n" + QByteArray(length, 'b'));
    const int column = Slice + 3;
    // The "\r\n" takes one position in the document, so the second line starts at length + 1. With
    // length 2 * Slice and column Slice + 3, the caret starts at 3 * Slice + 4.
    field.edit.SetSelStart(length + 1 + column);
    QTest::keyClick(&field.edit, Qt::Key_Up);
    QCOMPARE(field.edit.SelStart(), column);
    // Going back with Shift leaves the anchor in the first line, so the selection runs across the
    // line break.
    QTest::keyClick(&field.edit, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(field.edit.textCursor().position(), length + 1 + column);
    QCOMPARE(field.edit.textCursor().anchor(), column);
}

void TestLineLayout::clickPlacesTheCaretInALaterSlice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("target");
    QTest::newRow("third slice of one line") << QByteArray(3 * Slice, 'm') << 2 * Slice + 5;
    // A file may bring line breaks: the second line's row lies under the first.
    QTest::newRow("second slice of the second line")
        << QByteArray(2 * Slice, 'a') + "\r\n" + QByteArray(2 * Slice, 'b') << 2 * Slice + 1 + Slice + 5;
}

void TestLineLayout::clickPlacesTheCaretInALaterSlice()
{
    QFETCH(QByteArray, text);
    QFETCH(int, target);
    TShownField field;
    QVERIFY(field.ok);
    field.edit.resize(300, 80); // room for two rows
    field.edit.SetSelText(text);
    // Starting two positions to the right keeps the target and its right neighbour in view during
    // the key presses below.
    field.edit.SetSelStart(target + 2); // scrolls that part into view
    QTest::keyClick(&field.edit, Qt::Key_Left);
    QTest::keyClick(&field.edit, Qt::Key_Left);
    QCOMPARE(field.edit.SelStart(), target);
    const QRect caret = field.edit.cursorRect();
    // Moves the caret off the target, so that a click without effect fails the test. The rectangle
    // was taken before, in viewport coordinates, and holds only while the view does not scroll.
    QTest::keyClick(&field.edit, Qt::Key_Right);
    QTest::mouseClick(field.edit.viewport(), Qt::LeftButton, {}, caret.center());
    QCOMPARE(field.edit.SelStart(), target);
}

void TestLineLayout::selectionIsPaintedAcrossASliceEnd()
{
    TShownField field;
    QVERIFY(field.ok);
    field.edit.resize(800, 47);
    field.edit.SetSelText(QByteArray(2 * Slice, 'i'));
    field.edit.SetSelStart(Slice - 4);
    field.edit.SetSelLength(8); // four characters on each side of the slice end
    // The whole selection and some characters either side of it in view.
    QScrollBar *scroll = field.edit.horizontalScrollBar();
    // A lower scroll value moves the text to the right by half a viewport, which brings characters
    // before the selection into view.
    scroll->setValue(scroll->value() - field.edit.viewport()->width() / 2);
    const QColor highlight = field.edit.palette().color(QPalette::Active, QPalette::Highlight);
    const QRect row = field.edit.cursorRect();
    // The middle between the carets before and after the character, in viewport coordinates. It
    // depends on the scroll position, so it is used only after scrolling.
    const auto cellCentre = [&](int pos) {
        QTextCursor c(field.edit.document());
        c.setPosition(pos);
        const int left = field.edit.cursorRect(c).x();
        c.setPosition(pos + 1);
        return (left + field.edit.cursorRect(c).x()) / 2;
    };
    const QImage image = field.edit.viewport()->grab().toImage();
    const int top = row.top();
    const int bottom = row.bottom();
    // Characters Slice - 4 to Slice + 3 are selected. Two columns inside, one in each slice, must
    // show the highlight; the two outside must not, so a slice painted highlighted as a whole
    // fails.
    QVERIFY(ColumnHasColour(image, cellCentre(Slice - 2), top, bottom, highlight));
    QVERIFY(ColumnHasColour(image, cellCentre(Slice + 2), top, bottom, highlight));
    QVERIFY(!ColumnHasColour(image, cellCentre(Slice + 6), top, bottom, highlight));
    QVERIFY(!ColumnHasColour(image, cellCentre(Slice - 6), top, bottom, highlight));
}

void TestLineLayout::caretIsDrawnWhereTheFieldPutsIt_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("first slice") << 5;
    QTest::newRow("third slice") << 2 * Slice + 5;
}

// The field repaints the caret's rectangle when it blinks: a caret drawn
// elsewhere would leave marks behind.
void TestLineLayout::caretIsDrawnWhereTheFieldPutsIt()
{
    QFETCH(int, position);
    TShownField field;
    QVERIFY(field.ok);
    field.edit.SetSelText(QByteArray(3 * Slice, 'n'));
    field.edit.SetSelStart(position);
    QAbstractTextDocumentLayout *layout = field.edit.document()->documentLayout();
    // The field gives the rectangle in viewport coordinates, but the layout draws in document
    // coordinates, so the horizontal scroll is added back.
    const QRect caret = field.edit.cursorRect().translated(field.edit.horizontalScrollBar()->value(), 0);
    // The pixels that drawing the caret changes.
    const auto render = [&](int cursorPosition) {
        QImage image(layout->documentSize().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QAbstractTextDocumentLayout::PaintContext context;
        context.cursorPosition = cursorPosition;
        // Wider than the caret on both sides, so that one drawn a little beside its rectangle
        // still gets into the picture.
        context.clip = QRectF(caret).adjusted(-20, 0, 20, 0);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        layout->draw(&painter, context);
        return image;
    };
    const QImage with = render(position);
    // Position -1 draws no caret. The text is the same in both pictures, so the pixels that differ
    // are the caret's.
    const QImage without = render(-1);
    // Starts empty and grows to the bounding box of the changed pixels.
    QRect drawn;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                drawn |= QRect(x, y, 1, 1);
    // Tells a caret that was not drawn at all from one drawn in the wrong place.
    QVERIFY(!drawn.isEmpty());
    QVERIFY2(caret.contains(drawn), qPrintable(QStringLiteral("drawn at %1,%2 %3x%4, caret at %5,%6 %7x%8")
                                                   .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                                                   .arg(caret.x()).arg(caret.y()).arg(caret.width()).arg(caret.height())));
}

QTEST_MAIN(TestLineLayout)
#include "tst_LineLayout.moc"
