/*
 * Drives a TRichEdit through key events, pastes, input-method events and its own setters, then
 * reads back text, caret, attributes, undo steps and signals. A new field, shown and focused, is
 * made before each test function and data row and deleted after it, so text and undo history never
 * carry over. Text passes through SetSelText and Lines as code page 1251 bytes with CR LF line
 * ends. With nothing selected, SelAttributes describes the character before the caret, until a
 * write makes it describe what is typed next; many checks therefore put the caret just after the
 * character they want to read.
 */
#include "text/codepages/CodePage1251.h"
#include "platform/controls/RichEdit.h"
#include "text/rtf/CharFormat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

class TestRichEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settings();
    void linesTextAndCount_data();
    void linesTextAndCount();
    void firstTypedCharacterIsRedAndSteady();
    void automaticColourReadsAsWindowText();
    void emptySelectionAttributesAreThoseTypedNext();
    void writingStyleReplacesAllFourFlags();
    void readingCharacterKLeavesCaretAfterIt();
    void selectionReportsItsFirstCharacter();
    void selTextReplacesSelectionWithTypingAttributes();

    void notificationsAreSynchronousAndNotDoubled();
    void notificationOnSelectionCollapseWithoutCaretMove();
    void formattingSelectedTextRaisesChange();
    void placeCaretReportsOnceMovedOrNot_data();
    void placeCaretReportsOnceMovedOrNot();

    void enterInsertsNothing_data();
    void enterInsertsNothing();
    void insertionIsCutAtMaxLength_data();
    void insertionIsCutAtMaxLength();
    void eachPasteIsItsOwnUndoStep_data();
    void eachPasteIsItsOwnUndoStep();
    void foreignCharactersBecomeQuestionMarks_data();
    void foreignCharactersBecomeQuestionMarks();
    void richPasteKeepsColourAndStylesAndFlattensLines();
    void clearRestoresDefaultAttributes();
    void onlyTheFormsShortcutsComeBeforeTheFieldsKeys();

private:
    // Owned by the fixture: init() makes it and cleanup() deletes it, around every data row too.
    // Connections a test makes to its signals end with it.
    TRichEdit *FEdit = nullptr;
};

namespace {

// Types text the way a keyboard with that layout would: one key event per
// character (QTest::keyClicks handles Latin-1 only).
void TypeText(QWidget *w, const QString &text)
{
    // A character outside the basic plane is two UTF-16 units, and both must travel in one event
    // or the field would see two broken halves. For "a😀b" the size is 4 but three presses are
    // sent: at i = 1 the high half is found and ++i takes the low half along. A high half that
    // ends the string goes out alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        // Key_unknown leaves the text as the only thing the field can act on. sendEvent delivers
        // at once and does not take ownership, so the events can live on the stack and the field
        // has handled them when the call returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &release);
    }
}

// A cursor's charFormat() describes the character before its position, so caretAfter = 1 reads the
// first character. The separate cursor leaves the field's own caret, selection and pending typing
// attributes alone, which reading through SetSelStart would not.
QTextCharFormat FormatAt(TRichEdit *edit, int caretAfter)
{
    QTextCursor c(edit->document());
    c.setPosition(caretAfter);
    return c.charFormat();
}

} // namespace

void TestRichEdit::init()
{
    FEdit = new TRichEdit;
    FEdit->resize(646, 47);
    FEdit->show();
    // A failure here makes QtTest skip the test function, so no test runs against a field that was
    // never shown.
    QVERIFY(QTest::qWaitForWindowExposed(FEdit));
    FEdit->setFocus();
}

void TestRichEdit::cleanup()
{
    delete FEdit;
    FEdit = nullptr;
}

void TestRichEdit::settings()
{
    QCOMPARE(FEdit->MaxLength(), 256);
    QCOMPARE(FEdit->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(FEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(FEdit->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    // font() gives the family that was asked for, whatever the system has installed. QFontInfo
    // below gives the face really used, and that is why it may answer with another name.
    QCOMPARE(FEdit->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(FEdit->DefAttributes.Size(), 15);
    QCOMPARE(FEdit->DefAttributes.Color(), clRed);
    QCOMPARE(FEdit->DefAttributes.Style(), TFontStyles());
    // With fonts-liberation installed the face resolves to its metric twin.
    const QFontInfo info(FEdit->font());
    QVERIFY2(info.family() == QLatin1String("Liberation Mono") || info.family() == QLatin1String("Courier New"),
             qPrintable(info.family()));
}

void TestRichEdit::linesTextAndCount_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty field") << QByteArray() << QByteArray() << 0;
    // Every line is written with CR LF after it, the last one too, so three characters give five
    // bytes. An empty field has no line at all and gives no bytes.
    QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc\r\n") << 1;
    // The literal is split because a hex escape takes all hex digits that follow: "\xB65" would be
    // read as one oversized value instead of the marker and a 5.
    QTest::newRow("pause marker") << QByteArray("\xB6" "5") << QByteArray("\xB6\x35\x0D\x0A") << 1;
    QTest::newRow("two lines") << QByteArray("ab\r\ncd") << QByteArray("ab\r\ncd\r\n") << 2;
    // A lone LF or a lone CR breaks the line just as CR LF does and comes back as CR LF. The empty
    // line after the last break adds neither to the text nor to the count.
    QTest::newRow("last empty line not counted") << QByteArray("ab\n") << QByteArray("ab\r\n") << 1;
    QTest::newRow("only a line break") << QByteArray("\r") << QByteArray("\r\n") << 1;
    QTest::newRow("cyrillic") << QByteArray("\xCF\xF0\xE8") << QByteArray("\xCF\xF0\xE8\r\n") << 1;
}

void TestRichEdit::linesTextAndCount()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    FEdit->SetSelText(typed);
    QCOMPARE(FEdit->Lines.Text(), text);
    QCOMPARE(FEdit->Lines.Count(), count);
    // TextSize counts bytes with the line ends included: "ab\r\ncd\r\n" is 8.
    QCOMPARE(FEdit->Lines.TextSize(), int(text.size()));
}

void TestRichEdit::firstTypedCharacterIsRedAndSteady()
{
    QTest::keyClicks(FEdit, QStringLiteral("A"));
    QCOMPARE(FEdit->Lines.Text(), QByteArray("A\r\n"));
    // Position 1 is the place after "A", so SelAttributes reads that character.
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clRed);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles());
}

void TestRichEdit::automaticColourReadsAsWindowText()
{
    QTextCursor c(FEdit->document());
    QTextCharFormat automatic; // no foreground brush of its own
    // Inserting through a separate cursor with an explicit format goes past the field's typing
    // attributes, which would have made the character red.
    c.insertText(QStringLiteral("x"), automatic);
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clWindowText);
    // The comparison above would still hold if clWindowText had the same value as one of these
    // three. Code that tells characters apart by colour needs them to differ.
    QVERIFY(FEdit->SelAttributes.Color() != clRed && FEdit->SelAttributes.Color() != clLime
            && FEdit->SelAttributes.Color() != clYellow);
}

void TestRichEdit::emptySelectionAttributesAreThoseTypedNext()
{
    QTest::keyClicks(FEdit, QStringLiteral("A"));
    // Both writes are made with an empty selection, so they add up to one pending set, green and
    // underlined, that waits for the next insertion.
    FEdit->SelAttributes.SetColor(clLime);
    FEdit->SelAttributes.SetStyle(fsUnderline);
    // A write with nothing selected changes no character, only what comes next.
    QCOMPARE(FormatAt(FEdit, 1).foreground().color(), QColor(Qt::red));
    // While attributes are pending, reading gives them and not those of "A", although the caret
    // still stands right after "A".
    QCOMPARE(FEdit->SelAttributes.Color(), clLime);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles(fsUnderline));
    QTest::keyClicks(FEdit, QStringLiteral("B"));
    FEdit->SetSelStart(2);
    QCOMPARE(FEdit->SelAttributes.Color(), clLime);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles(fsUnderline));
    // Moving the caret forgets the pending attributes: A's are reported again.
    FEdit->SelAttributes.SetColor(clYellow);
    // Yellow was pending at position 2 and nothing was typed, so the move to 1 must drop it.
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clRed);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles());
}

void TestRichEdit::writingStyleReplacesAllFourFlags()
{
    // Set in an empty field, where the style can only wait; the insertion on the next line then
    // picks it up for all three characters.
    FEdit->SelAttributes.SetStyle(fsBold | fsStrikeOut);
    FEdit->SetSelText("abc");
    FEdit->SetSelStart(2);
    QCOMPARE(FEdit->SelAttributes.Style(), fsBold | fsStrikeOut);
    FEdit->SetSelStart(0);
    FEdit->SetSelLength(3);
    // Strike-out and bold were set before and must both go: a write gives the whole set of flags
    // and does not add to the old one.
    FEdit->SelAttributes.SetStyle(fsUnderline);
    // Reads the three characters one by one, since a read of the whole selection would report only
    // the first.
    for (int k = 1; k <= 3; ++k) {
        FEdit->SetSelStart(k);
        QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles(fsUnderline));
    }
    FEdit->SetSelStart(0);
    FEdit->SetSelLength(1);
    FEdit->SelAttributes.SetStyle(fsBold | fsUnderline);
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Style(), fsBold | fsUnderline);
    // The flags have fixed bit values that can be used as a number: bold 1 and underline 4 give 5.
    QCOMPARE(FEdit->SelAttributes.Style().toInt(), 5);
}

void TestRichEdit::readingCharacterKLeavesCaretAfterIt()
{
    FEdit->SetSelText("hello");
    FEdit->SetSelStart(1);
    FEdit->SetSelLength(3);
    // Start 1 skips "h" and length 3 covers "ell". SetSelLength counts from the start set just
    // before it, so the two calls must keep this order.
    QCOMPARE(FEdit->SelText(), QByteArray("ell"));
    // The start is 1 already, yet setting it again has to drop the selection and leave a bare
    // caret.
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelStart(), 1);
    QCOMPARE(FEdit->SelLength(), 0);
    // A position past the end is brought back to it: "hello" has 5 characters, so 99 becomes 5.
    FEdit->SetSelStart(99);
    QCOMPARE(FEdit->SelStart(), 5);
}

void TestRichEdit::selectionReportsItsFirstCharacter()
{
    FEdit->SetSelText("a");
    FEdit->SelAttributes.SetColor(clYellow);
    FEdit->SetSelText("b");
    FEdit->SetSelStart(0);
    FEdit->SetSelLength(2);
    // The selection holds a red and a yellow character; the first one decides and no mixed value
    // is reported.
    QCOMPARE(FEdit->SelAttributes.Color(), clRed);
    // With "b" alone selected the answer must be yellow. Reading the character before the
    // selection's start, as is done for a bare caret, would find the red "a".
    FEdit->SetSelStart(1);
    FEdit->SetSelLength(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clYellow);
}

void TestRichEdit::selTextReplacesSelectionWithTypingAttributes()
{
    FEdit->SetSelText("abcdef");
    FEdit->SetSelStart(1);
    FEdit->SetSelLength(3);
    FEdit->SetSelText("\xB6" "5");
    QCOMPARE(FEdit->Lines.Text(), QByteArray("a\xB6" "5ef\r\n"));
    // The new text starts at 1 and is 2 characters long, so the caret ends at 3 with nothing
    // selected.
    QCOMPARE(FEdit->SelStart(), 3);
    QCOMPARE(FEdit->SelLength(), 0);
    QCOMPARE(FormatAt(FEdit, 3).foreground().color(), QColor(Qt::red));
}

void TestRichEdit::notificationsAreSynchronousAndNotDoubled()
{
    QSignalSpy changes(FEdit, &TRichEdit::OnChange);
    QSignalSpy moves(FEdit, &TRichEdit::OnSelectionChange);
    int seenStart = -1;
    // Reads the field from inside the handler, so seenStart shows what a listener finds at the
    // moment of the signal. It starts at -1, which is no caret position, so a handler that never
    // ran would be noticed.
    connect(FEdit, &TRichEdit::OnSelectionChange, this, [&] { seenStart = FEdit->SelStart(); });

    QTest::keyClick(FEdit, Qt::Key_A);
    // One key changes the text and moves the caret, and each signal is still raised once only.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(moves.count(), 1);

    FEdit->SetSelText("bcd");
    // Raised before the write returned, showing the state after it.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(moves.count(), 2);
    // The caret was after "a" at 1, and three characters more put it at 4. A signal raised before
    // the insertion was complete would have left another number here.
    QCOMPARE(seenStart, 4);

    FEdit->SetSelStart(2);
    QCOMPARE(moves.count(), 3);
    QCOMPARE(seenStart, 2);
    FEdit->SetSelStart(2); // no move, no notification
    QCOMPARE(moves.count(), 3);

    // Extending the selection from 2 to 3 is one notification, and so is Home, which drops the
    // selection and moves the caret together.
    QTest::keyClick(FEdit, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(moves.count(), 4);
    QCOMPARE(FEdit->SelLength(), 1);
    QTest::keyClick(FEdit, Qt::Key_Home);
    QCOMPARE(moves.count(), 5);
    QCOMPARE(seenStart, 0);
    // Still the two from the insertions: moving and selecting never count as a change of text.
    QCOMPARE(changes.count(), 2);
}

void TestRichEdit::notificationOnSelectionCollapseWithoutCaretMove()
{
    FEdit->SetSelText("abc");
    FEdit->SetSelStart(0);
    FEdit->SetSelLength(3); // caret at 3, anchor at 0
    QSignalSpy moves(FEdit, &TRichEdit::OnSelectionChange);
    FEdit->SetSelStart(3); // the caret number stays, the selection goes
    // The caret number is 3 before and after, so a check of that number alone would stay silent.
    // The anchor goes from 0 to 3, and that has to be reported.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(FEdit->SelLength(), 0);
}

void TestRichEdit::formattingSelectedTextRaisesChange()
{
    FEdit->SetSelText("abc");
    QSignalSpy changes(FEdit, &TRichEdit::OnChange);
    FEdit->SelAttributes.SetColor(clLime); // nothing selected: what is typed next only
    QCOMPARE(changes.count(), 0);
    FEdit->SelectAll();
    FEdit->SelAttributes.SetColor(clLime);
    // The letters are the same, but characters in the document have a new format, and that counts
    // as a change.
    QCOMPARE(changes.count(), 1);
}

void TestRichEdit::placeCaretReportsOnceMovedOrNot_data()
{
    // The caret or selection is set up from the first three columns; position is what PlaceCaret
    // gets, and expected is where the caret must end.
    QTest::addColumn<int>("from");      // the caret before
    QTest::addColumn<int>("selectTo");  // -1: no selection
    QTest::addColumn<bool>("typeYellow"); // yellow set at the caret for what is typed next
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("colour"); // what the feedback reads there
    // "ab" red, "c" green.
    QTest::newRow("moved from the start") << 0 << -1 << false << 3 << 3 << int(clLime);
    // Nothing moves in this row, yet one report is still required. SetSelStart to the same place
    // would raise none, which is the difference between the two calls.
    QTest::newRow("already there") << 3 << -1 << false << 3 << 3 << int(clLime);
    // The pending yellow must be gone by the time of the report: the listener reads the green of
    // "c".
    QTest::newRow("already there, yellow to be typed") << 3 << -1 << true << 3 << 3 << int(clLime);
    QTest::newRow("selection ending there") << 1 << 3 << false << 3 << 3 << int(clLime);
    QTest::newRow("inside the red") << 3 << -1 << false << 2 << 2 << int(clRed);
    // Out-of-range positions are brought to the nearest end: 10 becomes 3 and -4 becomes 0. No
    // character stands before the caret at 0, and red is expected there.
    QTest::newRow("past the end") << 0 << -1 << false << 10 << 3 << int(clLime);
    QTest::newRow("before the start") << 3 << -1 << false << -4 << 0 << int(clRed);
}

// What the encoder leaves: the caret, no selection, and one report that
// finds the attributes there.
void TestRichEdit::placeCaretReportsOnceMovedOrNot()
{
    QFETCH(int, from);
    QFETCH(int, selectTo);
    QFETCH(bool, typeYellow);
    QFETCH(int, position);
    QFETCH(int, expected);
    QFETCH(int, colour);
    FEdit->SetSelText("ab");
    // Nothing is selected, so "ab" stays red and only the "c" inserted next is green.
    FEdit->SelAttributes.SetColor(clLime);
    FEdit->SetSelText("c");
    FEdit->SetSelStart(from);
    if (selectTo >= 0)
        FEdit->SetSelLength(selectTo - from);
    if (typeYellow)
        FEdit->SelAttributes.SetColor(clYellow);
    // Taken after the set-up, so the comparison below shows whether PlaceCaret itself added an
    // undo step.
    const int undoSteps = FEdit->document()->availableUndoSteps();
    QSignalSpy changes(FEdit, &TRichEdit::OnChange);
    QList<QPair<int, TColor>> seen;
    // Connected only now, because the set-up moves the caret as well and its reports would land in
    // the list.
    connect(FEdit, &TRichEdit::OnSelectionChange, this,
            [&] { seen.append({FEdit->SelStart(), FEdit->SelAttributes.Color()}); });
    FEdit->PlaceCaret(position);
    // Comparing whole lists checks the number of reports, the caret and the colour at once. The
    // extra parentheses keep the macro from splitting its argument at the commas within the
    // braces.
    QCOMPARE(seen, (QList<QPair<int, TColor>>{{expected, TColor(colour)}}));
    QCOMPARE(FEdit->SelLength(), 0);
    QCOMPARE(FEdit->textCursor().position(), expected);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(FEdit->document()->availableUndoSteps(), undoSteps);
    // What is typed next takes the attributes the feedback showed.
    FEdit->SetSelText("x");
    QCOMPARE(CharFormat::ColorOf(FormatAt(FEdit, expected + 1)), TColor(colour));
}

void TestRichEdit::enterInsertsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestRichEdit::enterInsertsNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTest::keyClicks(FEdit, QStringLiteral("ab"));
    // The caret goes between "a" and "b" so that a line break would show as "a\r\nb\r\n". At the
    // end of the text, the empty line it made would be missing from Lines.Text, which would read
    // "ab\r\n" all the same.
    QTest::keyClick(FEdit, Qt::Key_Left);
    QTest::keyClick(FEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(FEdit->Lines.Text(), QByteArray("ab\r\n"));
    QCOMPARE(FEdit->TextLength(), 2);
}

// The route by which text reaches the field. Each of them has to respect the length limit by
// itself.
enum class TWay { Typing, Paste, SelText, InputMethod };
Q_DECLARE_METATYPE(TWay)

void TestRichEdit::insertionIsCutAtMaxLength_data()
{
    QTest::addColumn<TWay>("way");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("selected"); // from the start of the text
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QByteArray>("after");
    const QByteArray a254(254, 'a');
    // 300 characters are typed and the last 44 are refused one after another.
    QTest::newRow("typing") << TWay::Typing << QByteArray() << 0 << QString(300, u'x') << QByteArray(256, 'x');
    // The selected characters count as free room: 256 - 2 leaves 254, so "y" and "z" fit and "w"
    // does not.
    QTest::newRow("typing over a selection has its room")
        << TWay::Typing << QByteArray(256, 'x') << 2 << QStringLiteral("yzw") << "yz" + QByteArray(254, 'x');
    // Room for 6 is left after 250, so a paste of 20 is cut and not refused as a whole.
    QTest::newRow("paste") << TWay::Paste << QByteArray(250, 'a') << 0 << QString(20, u'b')
                           << QByteArray(250, 'a') + QByteArray(6, 'b');
    // 255 characters are there and one more fits, so the cut falls between the marker and its
    // digit; the limit does not keep such pairs together.
    QTest::newRow("SelText cuts a pause marker") << TWay::SelText << a254 + 'a' << 0 << QStringLiteral("¶5")
                                                 << a254 + "a\xB6";
    QTest::newRow("SelText into a full field") << TWay::SelText << QByteArray(256, 'a') << 0 << QStringLiteral("c")
                                               << QByteArray(256, 'a');
    // Two of the four letters fit after 254. The limit counts characters, not committed strings.
    QTest::newRow("input method") << TWay::InputMethod << a254 << 0 << QStringLiteral("Жжжж") << a254 + "\xC6\xE6";
}

void TestRichEdit::insertionIsCutAtMaxLength()
{
    QFETCH(TWay, way);
    QFETCH(QByteArray, before);
    QFETCH(int, selected);
    QFETCH(QString, inserted);
    QFETCH(QByteArray, after);
    FEdit->SetSelText(before);
    // With selected = 0 the caret stays where SetSelText left it, at the end, and the new text is
    // added there.
    if (selected > 0) {
        FEdit->SetSelStart(0);
        FEdit->SetSelLength(selected);
    }
    switch (way) {
    case TWay::Typing:
        QTest::keyClicks(FEdit, inserted);
        break;
    case TWay::Paste: {
        auto *mime = new QMimeData;
        mime->setText(inserted);
        // The clipboard takes ownership of the data, so it must be neither deleted here nor put on
        // the stack.
        QGuiApplication::clipboard()->setMimeData(mime);
        FEdit->paste();
        break;
    }
    case TWay::SelText:
        // SetSelText takes code page 1251 bytes, while the other routes carry the QString as it
        // is.
        FEdit->SetSelText(CodePage1251::Encode(inserted));
        break;
    case TWay::InputMethod: {
        // Stands for an input method handing over its finished text in one piece, with no key
        // event behind it.
        QInputMethodEvent event;
        event.setCommitString(inserted);
        QApplication::sendEvent(FEdit, &event);
        break;
    }
    }
    QCOMPARE(FEdit->Lines.Text(), after + "\r\n");
    QVERIFY(FEdit->TextLength() <= 256);
    if (way == TWay::Paste) {
        // One undo takes the whole cut paste back.
        FEdit->undo();
        QCOMPARE(FEdit->Lines.Text(), before + "\r\n");
    }
}

void TestRichEdit::eachPasteIsItsOwnUndoStep_data()
{
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    // The text after each Ctrl+Z, the last one being the empty field.
    QTest::addColumn<QStringList>("undone");

    // Three steps are expected: the typing, the paste, the typing after it. Each Ctrl+Z removes
    // one, so neither run of typing may merge with the paste.
    QTest::newRow("plain paste between typing") << false << "abc" << "XYZ" << "def"
                                                << QStringList{"abcXYZ", "abc", ""};
    QTest::newRow("rich paste between typing") << true << "abc" << "XYZ" << "def"
                                               << QStringList{"abcXYZ", "abc", ""};
    // Nothing is typed before the paste, so there are only two steps and two entries.
    QTest::newRow("paste into an empty field") << false << "" << "XYZ" << "def"
                                               << QStringList{"XYZ", ""};
    QTest::newRow("paste at the end") << false << "abc" << "XYZ" << "" << QStringList{"abc", ""};
    // Nothing pasted, nothing to undo: the first Ctrl+Z takes back the typing.
    QTest::newRow("empty clipboard") << false << "abc" << "" << "def" << QStringList{""};
}

void TestRichEdit::eachPasteIsItsOwnUndoStep()
{
    QFETCH(bool, rich);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(QStringList, undone);

    auto *mime = new QMimeData;
    // HTML and plain text are both tried, because a paste has to form one step whichever the
    // clipboard holds.
    if (rich)
        mime->setHtml(QStringLiteral("<span style=\"color:#00ff00\">%1</span>").arg(pasted));
    else
        mime->setText(pasted);
    QGuiApplication::clipboard()->setMimeData(mime);

    QTest::keyClicks(FEdit, before);
    // Pressed as a key, unlike the paste() call in other tests, so the field's handling of Ctrl+V
    // is covered too.
    QTest::keyClick(FEdit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(FEdit, after);
    const QString full = before + pasted + after;
    QCOMPARE(FEdit->toPlainText(), full);

    for (const QString &text : undone) {
        QTest::keyClick(FEdit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(FEdit->toPlainText(), text);
    }
    // Redo brings the same steps back in order.
    for (qsizetype i = undone.size() - 2; i >= 0; --i) {
        // The last entry of undone is the state the field is in now, so the walk starts one before
        // it: with three entries, "abc" and then "abcXYZ". With a single entry the index starts at
        // -1 and the loop does not run, which needs the signed type.
        QTest::keyClick(FEdit, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(FEdit->toPlainText(), undone[i]);
    }
    // The full text is not in the list, so the last redo is checked here by itself.
    QTest::keyClick(FEdit, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(FEdit->toPlainText(), full);
}

void TestRichEdit::foreignCharactersBecomeQuestionMarks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("typed CJK") << QStringLiteral("a日b") << false << QByteArray("a?b\r\n");
    QTest::newRow("typed euro and cyrillic kept") << QStringLiteral("€Ж") << false << QByteArray("\x88\xC6\r\n");
    // Two UTF-16 units must give one question mark, not two, or every position after it would be
    // off by one.
    QTest::newRow("pasted emoji is one character") << QStringLiteral("a😀b") << true << QByteArray("a?b\r\n");
    QTest::newRow("pasted CR LF is one line break") << QStringLiteral("a\r\nb") << true << QByteArray("a\r\nb\r\n");
    // U+2028 is a line break and not a foreign character, so it must not turn into a question
    // mark.
    QTest::newRow("pasted line separator") << (QStringLiteral("a") + QChar(QChar::LineSeparator) + u'b') << true
                                           << QByteArray("a\r\nb\r\n");
}

void TestRichEdit::foreignCharactersBecomeQuestionMarks()
{
    QFETCH(QString, input);
    QFETCH(bool, paste);
    QFETCH(QByteArray, text);
    if (paste) {
        auto *mime = new QMimeData;
        mime->setText(input);
        QGuiApplication::clipboard()->setMimeData(mime);
        FEdit->paste();
    } else {
        TypeText(FEdit, input);
    }
    // For "a\r\nb\r\n" the check below adds 3 positions (the break is one), 2 lines and 1, which
    // gives the 6 bytes. For "a?b\r\n" it is 3 + 1 + 1 = 5.
    QCOMPARE(FEdit->Lines.Text(), text);
    // Caret positions and text positions agree: one position per character and
    // per line break, which the text writes as CR LF (the last line's too).
    QCOMPARE(FEdit->TextLength() + FEdit->Lines.Count() + 1, FEdit->Lines.Text().size());
}

void TestRichEdit::richPasteKeepsColourAndStylesAndFlattensLines()
{
    auto *mime = new QMimeData;
    // Three runs with one attribute each, then a table, whose structure the field has to turn into
    // ordinary lines.
    mime->setHtml(QStringLiteral("<span style=\"color:#00ff00\">G</span><b>B</b><u>U</u>"
                                 "<table><tr><td>x</td><td>y</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    FEdit->paste();
    const QByteArray text = FEdit->Lines.Text();
    QVERIFY2(text.startsWith("GBU\r\n"), text.constData());
    // Characters without a place in the code page become question marks, so one here would mean
    // that a piece of the table's structure came through as text.
    QVERIFY(!text.contains(char(0xFC)) && !text.contains('?'));
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clLime);
    FEdit->SetSelStart(2);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles(fsBold));
    QCOMPARE(FEdit->SelAttributes.Color(), clRed); // no colour of its own: the typing colour
    FEdit->SetSelStart(3);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles(fsUnderline));
}

void TestRichEdit::clearRestoresDefaultAttributes()
{
    FEdit->SelAttributes.SetColor(clYellow);
    FEdit->SetSelText("abc");
    QSignalSpy changes(FEdit, &TRichEdit::OnChange);
    QSignalSpy moves(FEdit, &TRichEdit::OnSelectionChange);
    // Must remove the yellow as well as the text; yellow is both the colour of "abc" and the one
    // set for typing.
    FEdit->Clear();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(FEdit->Lines.Count(), 0);
    // Read once before typing and once from a typed character, so that the reported and the
    // applied attributes are both known to be the defaults.
    QCOMPARE(FEdit->SelAttributes.Color(), clRed);
    QTest::keyClicks(FEdit, QStringLiteral("z"));
    FEdit->SetSelStart(1);
    QCOMPARE(FEdit->SelAttributes.Color(), clRed);
    QCOMPARE(FEdit->SelAttributes.Style(), TFontStyles());
}

// A command handed to the field takes its key (Ctrl+Y: yellow, not redo)
// while it is enabled; any other action of the window leaves the field its
// keys, even one bound to the field's own Ctrl+C.
void TestRichEdit::onlyTheFormsShortcutsComeBeforeTheFieldsKeys()
{
    // Declared before the actions, so it is destroyed after them. They are on the stack but have
    // the form as parent; going first, they leave its list of children before it deletes what
    // remains, which is the field made with new.
    QWidget form;
    auto *edit = new TRichEdit(&form);
    QAction yellow(QStringLiteral("yellow"), &form);
    yellow.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QAction stray(QStringLiteral("stray"), &form);
    stray.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    form.addActions({&yellow, &stray});
    // Both actions belong to the window, but only yellow is handed to the field, and this list is
    // all that tells them apart.
    edit->SetFormShortcuts({&yellow});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Window-wide shortcuts fire only in the active window; without this, stray might stay silent
    // for the wrong reason.
    form.activateWindow();
    edit->setFocus();
    QSignalSpy yellowed(&yellow, &QAction::triggered);
    QSignalSpy strayed(&stray, &QAction::triggered);

    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Emptied first, so the "ab" found below can only come from this Ctrl+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
    QCOMPARE(strayed.count(), 0);

    // Leaves an empty field with something to redo. Had Ctrl+Y reached the field, "ab" would be
    // back at once.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->toPlainText(), QString());
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(yellowed.count(), 1);
    QCOMPARE(edit->toPlainText(), QString());

    yellow.setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(yellowed.count(), 1);
    // With the action disabled the key falls through to the field's redo. The earlier Ctrl+Y must
    // not have used up that step.
    QCOMPARE(edit->toPlainText(), QStringLiteral("ab"));
}

QTEST_MAIN(TestRichEdit)
#include "tst_RichEdit.moc"
