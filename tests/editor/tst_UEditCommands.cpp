// The attribute commands, the feedback at every caret move and the emulator
// controls, driven through the real main window with clicks and keys.
#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "editor/Encoder.h"
#include "editor/UEdit.h"
#include "tests/editor/ShownForm.h"
#include "platform/Application.h"
#include "link/BoardConnection.h"
#include "platform/Settings.h"
#include "text/codepages/CodePage1251.h"
#include "tests/platform/FakeDialogs.h"
#include "tests/platform/FieldDump.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <memory>

namespace {

// Types text as key presses, one character at a time; QTest's own keyClicks
// only carries Latin-1 letters.
void Type(QWidget *w, const QString &text)
{
    // The key code comes from the upper-case letter, as Qt numbers its letter keys, while the
    // event's text keeps the case. So "a" is sent as Key_A with the text "a", and "п" and "¶"
    // travel the same way.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Zero times sends nothing, which lets data rows use 0 for "no move" or "no selection".
void Keys(QWidget *w, Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, key, modifiers);
}

// Selects length characters from start with the keyboard.
void Select(TRichEdit *edit, int start, int length)
{
    // Home goes to the start of the line, so start counts from there and the text has to be a
    // single line. Moving by keys also sets off the form's caret feedback, as a user would. With
    // length 0 the caret simply ends at start.
    QTest::keyClick(edit, Qt::Key_Home);
    Keys(edit, Qt::Key_Right, start);
    Keys(edit, Qt::Key_Right, length, Qt::ShiftModifier);
}

void Click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

bool HasDotsOf(const QImage &image, const QImage &dot)
{
    // The middle pixel of a dot picture is the LED's colour.
    const QRgb colour = dot.pixel(dot.width() / 2, dot.height() / 2);
    // In one fixed 32-bit format the pixel values can be compared directly with the colour taken
    // from the dot picture.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour)
                return true;
    return false;
}

// Blank means that no red, green or yellow dot is lit. Unlit LEDs are still drawn, so the image
// itself is not empty.
bool IsBlank(const QImage &image)
{
    return !HasDotsOf(image, RedDot) && !HasDotsOf(image, GreenDot) && !HasDotsOf(image, YellowDot);
}

// Accepts hex digits in groups and across lines: "10 01 41 42" becomes four bytes. The encoder's
// printed output goes through here as well as the literals of the tests.
QByteArray FromHex(const QByteArray &hex)
{
    return QByteArray::fromHex(hex.simplified().replace(' ', ""));
}

} // namespace

// Drives one shown form per test or data row and compares four things that must agree: the
// document's runs, the buttons, the menu items and the status panels. What the board shows is read
// from the global LedBoard.
class TEditCommandsTest : public QObject
{
    Q_OBJECT

private:
    // Replaced in init and destroyed in cleanup; the helpers below dereference it unchecked, so
    // they are for use between the two.
    std::unique_ptr<TEditForm> FForm;

    TEditForm &F() { return *FForm; }
    TRichEdit *Edit() { return FForm->Edit; }
    QString Panel(int i) { return FForm->StatusBar->PanelText(i); }

    TSpeedButton *Button(const QString &name) { return FForm->findChild<TSpeedButton *>(name); }
    // Finds the action, named after the item with "Action" appended, and maps it back to the menu
    // item.
    TMenuItem *Item(const QString &name) { return TMenuItem::Of(FForm->findChild<QAction *>(name + QStringLiteral("Action"))); }

    // Exactly the named mode button is down and its item checked; "" for none.
    void VerifyMode(const QString &down)
    {
        const QList<QPair<QString, QString>> modes = {{QStringLiteral("FlashBtn"), QStringLiteral("MFlash")},
                                                      {QStringLiteral("ScrollUpBtn"), QStringLiteral("MScrollUp")},
                                                      {QStringLiteral("ScrollDownBtn"), QStringLiteral("MScrollDown")}};
        // A failed QVERIFY2 returns from this helper, not from the test that called it. The
        // failure is recorded, but the calling test goes on, so later messages may be consequences
        // of the first.
        for (const auto &[button, item] : modes) {
            QVERIFY2(Button(button)->Down() == (button == down), qPrintable(button));
            QVERIFY2(Item(item)->Checked() == (button == down), qPrintable(item));
        }
    }

    // The colour button down, and the colour item checked ("" for none).
    void VerifyColour(const QString &downButton, const QString &checkedItem)
    {
        // Button and item are given separately because they may differ for a while: a colour
        // command presses its button at once, and the check mark follows with the next caret move.
        for (const char *b : {"RedBtn", "GreenBtn", "YellowBtn"})
            QVERIFY2(Button(QLatin1String(b))->Down() == (QLatin1String(b) == downButton), b);
        for (const char *m : {"MRed", "MLime", "MYellow"})
            QVERIFY2(Item(QLatin1String(m))->Checked() == (QLatin1String(m) == checkedItem), m);
    }

    // The field's text as bytes in code page 1251. Lines end in CR LF, the last one included, so
    // typing AB reads back as "AB\r\n".
    QByteArray Text() { return Edit()->Lines.Text(); }

private Q_SLOTS:
    void initTestCase()
    {
        // EncoderErrorKeepsTheBoard expects this title on the error box.
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        // QSignalSpy keeps signal arguments as QVariants, so the type has to be registered before
        // LengthControl spies on the up-down control.
        qRegisterMetaType<TUDBtnType>();
    }

    void init()
    {
        FForm = std::make_unique<TEditForm>();
        ShowActive(*FForm);
        // If the window is not active, shortcuts would not reach it. A failure here in init makes
        // Qt Test skip the test body instead of failing in it for an unrelated reason.
        QVERIFY(FForm->isActiveWindow());
        Edit()->setFocus();
    }

    void cleanup() { FForm.reset(); }

    // The modes are stored as font styles. In the expected runs underline is 4 and strike-out 8,
    // so scrolling up, which uses both, is 12.
    void ModeButtonTwiceOnSelection_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("style");
        QTest::newRow("flash") << "FlashBtn" << "MFlash" << int(fsUnderline);
        QTest::newRow("scroll up") << "ScrollUpBtn" << "MScrollUp" << int(fsUnderline | fsStrikeOut);
        QTest::newRow("scroll down") << "ScrollDownBtn" << "MScrollDown" << int(fsStrikeOut);
    }

    // The first click gives the selection the mode (clearing its bold), the
    // second makes it steady again.
    void ModeButtonTwiceOnSelection()
    {
        QFETCH(QString, button);
        QFETCH(QString, item);
        QFETCH(int, style);
        Type(Edit(), QStringLiteral("ABC"));
        Select(Edit(), 1, 1);
        Edit()->SelAttributes.SetStyle(fsBold);
        // A run is written as text/colour/style, with blue first in the colour: 0000ff is red and
        // 00ffff yellow. Bold adds 1 to the style, which is how the B differs here.
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("A/0000ff/0 | B/0000ff/1 | C/0000ff/0"));

        Click(Button(button));
        // The mode replaces the style instead of adding to it: flashing gives 4, not 5 with the
        // old bold.
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("A/0000ff/0 | B/0000ff/%1 | C/0000ff/0").arg(style));
        VerifyMode(button);
        QCOMPARE(Edit()->SelLength(), 1);

        Click(Button(button));
        // The bold does not come back with the second click. All three letters now have the same
        // format, so they are reported as one run.
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("ABC/0000ff/0"));
        VerifyMode(QString());
    }

    // Modes replace one another without a steady state in between. Going from up to down has to
    // take the underline away (12 to 8), and going on to flashing has to swap strike-out for
    // underline (8 to 4).
    void SwitchingBetweenModeButtons()
    {
        Type(Edit(), QStringLiteral("ABC"));
        Select(Edit(), 1, 1);
        Click(F().ScrollUpBtn);
        VerifyMode(QStringLiteral("ScrollUpBtn"));
        Click(F().ScrollDownBtn);
        VerifyMode(QStringLiteral("ScrollDownBtn"));
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("A/0000ff/0 | B/0000ff/8 | C/0000ff/0"));
        Click(F().FlashBtn);
        VerifyMode(QStringLiteral("FlashBtn"));
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("A/0000ff/0 | B/0000ff/4 | C/0000ff/0"));
    }

    void ModeShortcutTwice_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("style");
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << "ScrollUpBtn" << int(fsUnderline | fsStrikeOut);
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "ScrollDownBtn" << int(fsStrikeOut);
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << "FlashBtn" << int(fsUnderline);
    }

    // The same toggle through the menu's shortcut. The items are radio items, yet the second press
    // must leave none of them checked.
    void ModeShortcutTwice()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(int, style);
        Type(Edit(), QStringLiteral("AB"));
        Select(Edit(), 0, 2);
        QTest::keyClick(Edit(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("AB/0000ff/%1").arg(style));
        VerifyMode(button);
        QTest::keyClick(Edit(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("AB/0000ff/0"));
        VerifyMode(QString());
    }

    // A down colour button stays down when clicked and writes its colour again.
    void DownColourButtonClickedAgain()
    {
        Type(Edit(), QStringLiteral("AB"));
        // The selection stays while the colour is changed below, so the click on the button acts
        // on both letters.
        Select(Edit(), 0, 2);
        // A colour that came from elsewhere; the buttons still show red.
        Edit()->SelAttributes.SetColor(clYellow);
        QVERIFY(F().RedBtn->Down());
        Click(F().RedBtn);
        QVERIFY(F().RedBtn->Down());
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("AB/0000ff/0"));
    }

    void ColourShortcutChecksItsItemAtTheNextMove_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Ctrl+G") << int(Qt::Key_G) << "GreenBtn" << "MLime" << "00ff00";
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << "YellowBtn" << "MYellow" << "00ffff";
    }

    // Without a selection the colour applies to what is typed next, so the A stays red and the B
    // takes the new colour.
    void ColourShortcutChecksItsItemAtTheNextMove()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(QString, item);
        QFETCH(QString, colour);
        Type(Edit(), QStringLiteral("A"));
        QTest::keyClick(Edit(), Qt::Key(key), Qt::ControlModifier);
        // The button at once, the menu only when the caret moves.
        VerifyColour(button, QStringLiteral("MRed"));
        Type(Edit(), QStringLiteral("B"));
        VerifyColour(button, item);
        QCOMPARE(DocumentRuns(*Edit()), QStringLiteral("A/0000ff/0 | B/%1/0").arg(colour));
    }

    // A marker is two characters, "¶" and a digit, and the command inserts "¶5". In the third row
    // the caret stands inside an existing marker, after "A¶", so the new one splits it: "A¶" +
    // "¶5" + "5" is "A¶¶55".
    void PauseCommand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<bool>("downBefore");
        QTest::addColumn<QString>("result");
        QTest::newRow("at the caret") << "ABCD" << 2 << 0 << false << false << "AB¶5CD";
        QTest::newRow("over a selection of three") << "ABCDE" << 1 << 3 << false << false << "A¶5E";
        QTest::newRow("button already down") << "A¶5" << 2 << 0 << false << true << "A¶¶55";
        QTest::newRow("Ctrl+P") << "AB" << 2 << 0 << true << false << "AB¶5";
    }

    // The marker goes in whatever the button's state, and the button ends up.
    void PauseCommand()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, byMenu);
        QFETCH(bool, downBefore);
        QFETCH(QString, result);
        Type(Edit(), text);
        Select(Edit(), start, length);
        // Makes sure that the row really starts from the button state it names, before the command
        // changes it.
        QCOMPARE(F().PauseBtn->Down(), downBefore);
        if (byMenu)
            QTest::keyClick(Edit(), Qt::Key_P, Qt::ControlModifier);
        else
            Click(F().PauseBtn);
        QCOMPARE(Text(), CodePage1251::Encode(result) + "\r\n");
        // Whatever was selected is gone and the caret stands behind the two inserted characters:
        // start 1 with three selected ends at 3.
        QCOMPARE(Edit()->SelStart(), start + 2);
        QVERIFY(!F().PauseBtn->Down());
        QVERIFY(!F().MPause->Checked());
        QCOMPARE(Panel(0), QStringLiteral("Обычный текст."));
        QCOMPARE(Panel(1), QStringLiteral("Символ - %1").arg(start + 2));
    }

    // The expectation depends on the character before the caret being the marker, whatever mode
    // the marker itself carries.
    void CaretBetweenMarkerAndDigit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("steady marker") << "" << QByteArray("A");
        QTest::newRow("flashing marker") << "FlashBtn" << QByteArray("A");
        QTest::newRow("marker scrolling up") << "ScrollUpBtn" << QByteArray("A");
        QTest::newRow("marker scrolling down") << "ScrollDownBtn" << QByteArray("A");
        // The character before the caret, not the byte at the caret's
        // position in the text with its line breaks as CR LF.
        QTest::newRow("after line breaks") << "" << QByteArray("A\r\nB\r\n");
    }

    void CaretBetweenMarkerAndDigit()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, before);
        // Inserts the text in one go, with its line breaks, and leaves the caret behind it. In the
        // last row the marker then ends up as the fifth character of the document but at byte
        // index 6 of the CR LF text, so a lookup by caret position in those bytes would miss it.
        Edit()->SetSelText(before);
        if (!mode.isEmpty())
            Click(Button(mode)); // what is typed next gets the mode
        Click(F().PauseBtn);
        QVERIFY(!F().PauseBtn->Down());
        // From "¶5|" to "¶|5": the caret is now right behind the marker, so pause is reported
        // along with the mode, not in place of it.
        QTest::keyClick(Edit(), Qt::Key_Left);
        QVERIFY(F().PauseBtn->Down());
        QVERIFY(F().MPause->Checked());
        QCOMPARE(Panel(0), QStringLiteral("Режим - пауза."));
        VerifyMode(mode);
        // One step further the marker is behind the caret's left side no more, and the pause signs
        // have to go out again.
        QTest::keyClick(Edit(), Qt::Key_Left);
        QVERIFY(!F().PauseBtn->Down());
        QVERIFY(!F().MPause->Checked());
    }

    // The caret panel gives the start of the selection, not its moving end: two characters in with
    // three selected reads 2, though the caret itself is at 5.
    void CaretAndSelectionPanels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("caret");
        QTest::addColumn<QString>("selected");
        QTest::newRow("caret at 0") << "ABCDE" << 0 << 0 << "Символ - 0" << "Выделено - 0";
        QTest::newRow("caret at 0 before a marker") << "¶5AB" << 0 << 0 << "Символ - 0" << "Выделено - 0";
        QTest::newRow("three after the second") << "ABCDE" << 2 << 3 << "Символ - 2" << "Выделено - 3";
        QTest::newRow("caret at the end") << "ABCDE" << 5 << 0 << "Символ - 5" << "Выделено - 0";
    }

    void CaretAndSelectionPanels()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, caret);
        QFETCH(QString, selected);
        // Until the caret moves for the first time the panels have no numbers.
        QCOMPARE(Panel(1), QStringLiteral("Символ - "));
        QCOMPARE(Panel(2), QStringLiteral("Выделено - "));
        Type(Edit(), text);
        Select(Edit(), start, length);
        QCOMPARE(Panel(1), caret);
        QCOMPARE(Panel(2), selected);
        QVERIFY(!F().PauseBtn->Down());
        QCOMPARE(Panel(0), QStringLiteral("Обычный текст."));
    }

    // The last two columns are separate since the buttons and the menu react differently to a
    // colour that is not an LED colour: the button keeps its state, while the menu loses its check
    // mark.
    void CharacterBeforeTheCaret_data()
    {
        QTest::addColumn<TColor>("colour");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("modeDown");
        QTest::addColumn<QString>("colourDown");
        QTest::addColumn<QString>("colourChecked");
        const QString plain = QStringLiteral("Обычный текст.");
        QTest::newRow("bold red") << clRed << int(fsBold) << plain << "" << "RedBtn" << "MRed";
        QTest::newRow("italic yellow") << clYellow << int(fsItalic) << plain << "" << "YellowBtn" << "MYellow";
        // A colour that is no LED colour leaves the buttons as they were.
        QTest::newRow("black") << clWindowText << 0 << plain << "" << "GreenBtn" << "";
        QTest::newRow("other colour, flashing") << TColor(0x123456) << int(fsUnderline) << "Режим - мигание."
                                                << "FlashBtn" << "GreenBtn" << "";
        QTest::newRow("yellow scrolling down") << clYellow << int(fsStrikeOut) << "Режим - скроллинг вниз."
                                               << "ScrollDownBtn" << "YellowBtn" << "MYellow";
        QTest::newRow("red scrolling up") << clRed << int(fsUnderline | fsStrikeOut) << "Режим - скроллинг вверх."
                                          << "ScrollUpBtn" << "RedBtn" << "MRed";
        // A mode is recognised from the exact style. Underline alone is flashing, but together
        // with bold it counts as ordinary text.
        QTest::newRow("bold and flashing is no mode") << clRed << int(fsBold | fsUnderline) << plain << ""
                                                      << "RedBtn" << "MRed";
    }

    void CharacterBeforeTheCaret()
    {
        QFETCH(TColor, colour);
        QFETCH(int, style);
        QFETCH(QString, message);
        QFETCH(QString, modeDown);
        QFETCH(QString, colourDown);
        QFETCH(QString, colourChecked);
        // Starts from green, a colour other than the default, so that a button left as it was can
        // be told from one reset to red.
        Click(F().GreenBtn);
        Type(Edit(), QStringLiteral("x"));
        VerifyColour(QStringLiteral("GreenBtn"), QStringLiteral("MLime"));

        // A character as a loaded file could bring it, put before the caret.
        QTextCharFormat f;
        // For clWindowText the foreground stays unset, which is how text without a colour of its
        // own looks in a document.
        if (colour != clWindowText)
            f.setForeground(ColorToQColor(colour));
        f.setFontWeight(style & fsBold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(style & fsItalic);
        f.setFontUnderline(style & fsUnderline);
        f.setFontStrikeOut(style & fsStrikeOut);
        // textCursor returns a copy. Inserting through it changes the document, and setting it
        // back puts the caret behind the "y", where the feedback reads that character.
        QTextCursor c = Edit()->textCursor();
        c.insertText(QStringLiteral("y"), f);
        Edit()->setTextCursor(c);

        QCOMPARE(Panel(0), message);
        VerifyMode(modeDown);
        VerifyColour(colourDown, colourChecked);
    }

    void EmptyingTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("pause button up") << "AB" << "Обычный текст.";
        // The last backspace but one leaves the caret after the marker.
        QTest::newRow("pause button down") << "¶5" << "Режим - пауза.";
    }

    // With no text the feedback writes the panels and leaves every button and
    // check mark as it was.
    void EmptyingTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Click(F().YellowBtn);
        Click(F().FlashBtn);
        Type(Edit(), text);
        // Leaves one character. For "¶5" that is the marker alone with the caret behind it, so the
        // pause button goes down before the last step.
        Keys(Edit(), Qt::Key_Backspace, int(text.size()) - 1);
        // Remembered rather than written into the table, because the point is that the last
        // backspace changes neither the button nor its check mark.
        const bool pauseDown = F().PauseBtn->Down();
        VerifyMode(QStringLiteral("FlashBtn"));
        VerifyColour(QStringLiteral("YellowBtn"), QStringLiteral("MYellow"));

        QTest::keyClick(Edit(), Qt::Key_Backspace);
        QCOMPARE(Edit()->TextLength(), 0);
        QCOMPARE(Panel(0), message);
        QCOMPARE(Panel(1), QStringLiteral("Символ - 0"));
        QCOMPARE(Panel(2), QStringLiteral("Выделено - 0"));
        QCOMPARE(F().PauseBtn->Down(), pauseDown);
        QCOMPARE(F().MPause->Checked(), pauseDown);
        VerifyMode(QStringLiteral("FlashBtn"));
        VerifyColour(QStringLiteral("YellowBtn"), QStringLiteral("MYellow"));
    }

    // The limit is 256 and a marker needs two places, less what the selection frees: 254 + 2 fits,
    // 255 + 2 does not, 256 - 1 + 2 is 257 and does not, 255 - 1 + 2 is 256 and does.
    void PauseAtTheLengthLimit_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("inserted");
        QTest::newRow("room for the marker") << 254 << 0 << true;
        QTest::newRow("room for half of it") << 255 << 0 << false;
        QTest::newRow("full") << 256 << 0 << false;
        QTest::newRow("full, one selected") << 256 << 1 << false;
        QTest::newRow("half room and one selected") << 255 << 1 << true;
    }

    // The field's limit governs: the marker goes in whole or not at all.
    void PauseAtTheLengthLimit()
    {
        QFETCH(int, fill);
        QFETCH(int, selected);
        QFETCH(bool, inserted);
        Type(Edit(), QString(fill, u'a'));
        QCOMPARE(Edit()->TextLength(), fill);
        // Typing left the caret at the end, so this selects the last characters; with 0 nothing is
        // selected.
        Keys(Edit(), Qt::Key_Left, selected, Qt::ShiftModifier);
        Click(F().PauseBtn);
        const QByteArray before(fill, 'a');
        // When the marker does not fit, the selected character must survive as well. The literal
        // is split so that the 5 is not read as part of the hex escape; B6 is "¶" in code page
        // 1251.
        if (inserted)
            QCOMPARE(Text(), before.left(fill - selected) + "\xB6" "5\r\n");
        else
            QCOMPARE(Text(), before + "\r\n");
        QVERIFY(Edit()->TextLength() <= 256);
        QVERIFY(!F().PauseBtn->Down());
        QVERIFY(!F().MPause->Checked());
        QCOMPARE(Panel(0), QStringLiteral("Обычный текст."));
    }

    // The control starts at 21 and runs from 1 to 30. Clicks beyond an end are not reported: ten
    // steps up move it nine times, so handled is 9.
    void LengthControl_data()
    {
        QTest::addColumn<int>("steps"); // up when positive, down when negative
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("handled");
        QTest::addColumn<QRect>("panel");
        QTest::newRow("one up") << 1 << 22 << 1 << QRect(84, 7, 398, 26);
        QTest::newRow("one down") << -1 << 20 << 1 << QRect(102, 7, 362, 26);
        QTest::newRow("up to 30") << 9 << 30 << 9 << QRect(12, 7, 542, 26);
        QTest::newRow("up at 30 does nothing") << 10 << 30 << 9 << QRect(12, 7, 542, 26);
        QTest::newRow("down to 1") << -20 << 1 << 20 << QRect(273, 7, 20, 26);
        QTest::newRow("down at 1 does nothing") << -21 << 1 << 20 << QRect(273, 7, 20, 26);
    }

    void LengthControl()
    {
        QFETCH(int, steps);
        QFETCH(int, position);
        QFETCH(int, handled);
        QFETCH(QRect, panel);
        QSignalSpy clicks(F().UpDownSize, &TUpDown::OnClick);
        // The upper half of the control counts up and the lower half down; the points lie near the
        // outer edges, well away from the middle.
        const QPoint arrow(F().UpDownSize->width() / 2, steps > 0 ? 2 : F().UpDownSize->height() - 3);
        for (int i = 0; i < qAbs(steps); ++i)
            QTest::mouseClick(F().UpDownSize, Qt::LeftButton, {}, arrow);
        QCOMPARE(clicks.size(), handled);
        QCOMPARE(F().UpDownSize->Position(), position);
        QCOMPARE(F().EdSize->text(), QString::number(position));
        QCOMPARE(int(LedBoard->Model().Columns()), position * 6);
        // A character is 6 columns of 3 pixels, so 22 characters are 396 pixels wide.
        QCOMPARE(LedBoard->geometry(), QRect(1, 1, 18 * position, 24));
        QCOMPARE(F().BrdPanel->geometry(), panel);
        // Checks the table against its own rule. The panel is 18 pixels per character plus 2 for
        // the border, so moving the left edge 9 pixels per character keeps its middle at 283, the
        // middle of the 566-pixel BPanel.
        QCOMPARE(panel.left(), 282 - 9 * position);
        QVERIFY(IsBlank(LedBoard->Image()));
    }

    // "Эмулятор" locks the length; only "Очистка" unlocks it, leaving a blank
    // board of the length last set.
    void LengthLockedWhileShown()
    {
        // One click up first, to 22, so that the length kept after clearing can be told from the
        // default of 21.
        const QPoint up(F().UpDownSize->width() / 2, 2);
        QTest::mouseClick(F().UpDownSize, Qt::LeftButton, {}, up);
        Type(Edit(), QStringLiteral("AB"));
        QVERIFY(F().ShowBtn->isEnabled());
        Click(F().ShowBtn);
        QVERIFY(!F().UpDownSize->isEnabled());
        QTest::mouseClick(F().UpDownSize, Qt::LeftButton, {}, up);
        QCOMPARE(F().UpDownSize->Position(), 22);
        QCOMPARE(LedBoard->Model().Text(), QByteArray("AB"));
        // The text is in the model at once, but lit dots appear as the animation runs, so this
        // check has to wait.
        QTRY_VERIFY(HasDotsOf(LedBoard->Image(), RedDot));

        Click(F().ClearBtn);
        QVERIFY(F().UpDownSize->isEnabled());
        QVERIFY(LedBoard->Model().Text().isEmpty());
        QCOMPARE(int(LedBoard->Model().Columns()), 132);
        QVERIFY(IsBlank(LedBoard->Image()));
        QTest::mouseClick(F().UpDownSize, Qt::LeftButton, {}, up);
        // The next click counts on from the kept length: 23 characters of 6 columns are 138.
        QCOMPARE(int(LedBoard->Model().Columns()), 138);
    }

    void ShowTwiceRestartsWithTheNewAttributes()
    {
        Type(Edit(), QStringLiteral("ABCDEFGHIJ"));
        Click(F().ShowBtn);
        // There is one attribute byte per character, and 1 is steady red. After the change to
        // yellow below it is 3.
        QCOMPARE(LedBoard->Model().Attr(), QByteArray(10, '\x01'));
        const QByteArray start = LedBoard->Model().WinText();
        // Waits until the line has moved; otherwise the later comparison with the start would hold
        // even without a restart.
        QTRY_VERIFY(LedBoard->Model().WinText() != start);

        QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
        Click(F().YellowBtn);
        Click(F().ShowBtn);
        QCOMPARE(LedBoard->Model().Text(), QByteArray("ABCDEFGHIJ"));
        QCOMPARE(LedBoard->Model().Attr(), QByteArray(10, '\x03'));
        QCOMPARE(LedBoard->Model().WinText(), start);
        // Frames may already have run between the click and this line, so a small advance is
        // allowed instead of an exact zero.
        QVERIFY(LedBoard->Model().ColPhase() <= 2);
        QVERIFY(!F().UpDownSize->isEnabled());
    }

    // Released, the stop button freezes the line where it stands while frames
    // go on; pressed again, the line moves on from there.
    void StopAndResumeInPlace()
    {
        Type(Edit(), QStringLiteral("ABCDEFGHIJ"));
        Click(F().ShowBtn);
        QVERIFY(F().StayBtn->Down());
        Click(F().StayBtn);
        QVERIFY(!F().StayBtn->Down());
        QVERIFY(LedBoard->FStopped);
        QCOMPARE(F().StayBtn->Hint(), QStringLiteral("Движение строки"));
        // Text window and column phase together give the place of the line; either alone could
        // stay equal while the other moves.
        const auto place = qMakePair(LedBoard->Model().WinText(), LedBoard->Model().ColPhase());
        QSignalSpy frames(LedBoard, &TBoard::Painted);
        // Eight painted frames show that drawing goes on, so an unchanged place means a stopped
        // line and not a stopped board.
        QTRY_VERIFY(frames.size() >= 8);
        QCOMPARE(qMakePair(LedBoard->Model().WinText(), LedBoard->Model().ColPhase()), place);

        Click(F().StayBtn);
        QVERIFY(F().StayBtn->Down());
        QVERIFY(!LedBoard->FStopped);
        QCOMPARE(F().StayBtn->Hint(), QStringLiteral("Остановка строки"));
        QTRY_VERIFY(qMakePair(LedBoard->Model().WinText(), LedBoard->Model().ColPhase()) != place);
    }

    // The stop outlives both clearing and showing. It is pressed before anything is shown, and the
    // new text still appears, lit but standing still, with the button up and its hint offering to
    // move the line.
    void StopThenClearThenShow()
    {
        Type(Edit(), QStringLiteral("ABC"));
        Click(F().StayBtn);
        Click(F().ClearBtn);
        Click(F().ShowBtn);
        QTRY_VERIFY(HasDotsOf(LedBoard->Image(), RedDot));
        const auto place = qMakePair(LedBoard->Model().WinText(), LedBoard->Model().ColPhase());
        QSignalSpy frames(LedBoard, &TBoard::Painted);
        QTRY_VERIFY(frames.size() >= 8);
        QCOMPARE(qMakePair(LedBoard->Model().WinText(), LedBoard->Model().ColPhase()), place);
        QVERIFY(!F().StayBtn->Down());
        QCOMPARE(F().StayBtn->Hint(), QStringLiteral("Движение строки"));
    }

    // A marker followed by a letter: the error box shows the encoder's message,
    // the board goes on with what it showed, the length stays locked.
    void EncoderErrorKeepsTheBoard()
    {
        // Collects the message boxes, so their title and text can be compared. It has to be alive
        // when the failing command runs.
        TFakeDialogs dialogs;
        Type(Edit(), QStringLiteral("AB"));
        Click(F().ShowBtn);
        // The text is now "AB¶x" with the caret at 4. Positions count from 0, so the marker is at
        // 2, and the error moves the caret there.
        Type(Edit(), QStringLiteral("¶x"));
        Click(F().ShowBtn);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Бегущая строка"));
        // The encoder's message, then where the bad marker stands; the caret
        // goes right before it, where the status bar shows the same position.
        QCOMPARE(dialogs.Boxes[0].Text,
                 QStringLiteral("'x' is not a valid integer value.\nЗнак паузы без цифры в позиции 2."));
        QCOMPARE(Edit()->SelStart(), 2);
        QCOMPARE(F().StatusBar->PanelText(1), QStringLiteral("Символ - 2"));
        QCOMPARE(LedBoard->Model().Text(), QByteArray("AB"));
        // Red dots still appear after the error, so the old text is being drawn and not just kept
        // in the model.
        QTRY_VERIFY(HasDotsOf(LedBoard->Image(), RedDot));
        QVERIFY(!F().UpDownSize->isEnabled());
        Click(F().ClearBtn);
        QVERIFY(F().UpDownSize->isEnabled());
    }

    // Two line breaks count as text, so the commands are enabled, but they encode to no
    // characters. Showing that is not an error: the board stays blank, and the length is locked as
    // with other text.
    void TextOfLineBreaksOnly()
    {
        TFakeDialogs dialogs;
        Edit()->SetSelText(QByteArray("\r\n\r\n"));
        QVERIFY(F().ShowBtn->isEnabled());
        QVERIFY(F().PortBtn->isEnabled());
        Click(F().ShowBtn);
        QVERIFY(dialogs.Boxes.isEmpty());
        QVERIFY(LedBoard->Model().Text().isEmpty());
        QVERIFY(IsBlank(LedBoard->Image()));
        QVERIFY(!F().UpDownSize->isEnabled());
    }

    // "Загрузить в табло" and its menu item send the text (here into a
    // file) and leave the text and the emulator's board as they were.
    void LoadToBoardLeavesTextAndBoard()
    {
        TFakeDialogs dialogs;
        QTemporaryDir config;
        // Sends the settings to a temporary directory, so that the connection stored below does
        // not touch the user's own. It has to come before OpenSettings is called.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        TBoardConnection to;
        to.Kind = TBoardConnection::TKind::File;
        // The board string alone, byte for byte.
        to.Frame = TBoardConnection::TFrame::Raw;
        to.FileName = config.filePath(QStringLiteral("board.bin"));
        QVERIFY(SaveBoardConnection(*OpenSettings(), to));
        Type(Edit(), QStringLiteral("AB"));
        QVERIFY(F().PortBtn->isEnabled());
        QVERIFY(F().MPort->Enabled());
        const QByteArray text = Text();
        for (int i = 0; i < 2; ++i) {
            // Without the removal the second pass would find the file of the first and prove
            // nothing about the menu item.
            QFile::remove(to.FileName);
            if (i == 0)
                Click(F().PortBtn);
            else
                F().MPort->Click();
            // The command may still be writing when the click returns, so the file is waited for.
            QTRY_VERIFY(QFile::exists(to.FileName));
            QFile sent(to.FileName);
            QVERIFY(sent.open(QIODevice::ReadOnly));
            // The byte 10 and attribute 01, steady red, come first, then the codes of A and B.
            // There is no line end, although the field's text has one.
            QCOMPARE(sent.readAll(), FromHex("10 01 41 42"));
        }
        QCOMPARE(Text(), text);
        QVERIFY(dialogs.Boxes.isEmpty());
        QVERIFY(LedBoard->Model().Text().isEmpty());
    }

    // "Привет" made green and flashing, shown on the board: green letters that
    // come and go with the blink clock, from the same string the command-line
    // encoder makes of the saved text.
    void GreenFlashingGreetingEndToEnd()
    {
        Type(Edit(), QStringLiteral("Привет"));
        QTest::keyClick(Edit(), Qt::Key_A, Qt::ControlModifier);
        Click(F().GreenBtn);
        Click(F().FlashBtn);
        Click(F().ShowBtn);

        // 10 and 06 introduce green flashing text; the other six bytes are "Привет" in the DOS
        // code page 866, with П as 8F. The field encodes in code page 1251, hence the WinToDos
        // below.
        const QByteArray expected = FromHex("10 06 8F E0 A8 A2 A5 E2");
        QCOMPARE(WinToDos(F().AttrTxtToStr()), expected);
        // The board keeps the characters and their attributes apart, so the two leading bytes are
        // dropped here and show up as six attribute bytes in the next check.
        QCOMPARE(LedBoard->Model().Text(), expected.mid(2));
        QCOMPARE(LedBoard->Model().Attr(), QByteArray(6, '\x06'));

        // The board's frames on the simulated clock, from the string it got,
        // each drawn by the window's board once its own animation is cleared:
        // through two whole blink cycles, green dots exactly in the phase
        // that lights flashing text, and no other colour.
        QVERIFY(LedBoard->BlinkTimer()->isActive());
        QCOMPARE(LedBoard->BlinkTimer()->interval(), 500);
        // Takes its measures from the window's board, because its dots are drawn on that board
        // below.
        TBoardSimulator sim(LedBoard->Model().Columns(), LedBoard->Model().Rows(), LedBoard->DotSize());
        sim.ShowText(expected);
        QCOMPARE(sim.Model().Text(), LedBoard->Model().Text());
        Click(F().ClearBtn);
        bool on = false;
        bool off = false;
        for (int step = 1; step <= 80; ++step) {
            QVERIFY(sim.Step());
            LedBoard->Paint();
            LedBoard->ShowDots(sim.Dots());
            const bool green = HasDotsOf(LedBoard->Image(), GreenDot);
            // Compares in both directions: green has to be there in the lit phase and gone in the
            // dark one, so dots left over from the previous step would fail too.
            QCOMPARE(green, sim.Model().Blink());
            QCOMPARE(sim.FrameText().join().contains('G'), green);
            QVERIFY(!HasDotsOf(LedBoard->Image(), RedDot));
            on = on || green;
            off = off || !green;
        }
        // Had just one phase occurred, the comparisons in the loop could pass without the text
        // ever blinking.
        QVERIFY(on && off);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("privet.rtf"));
        // Saved as RTF, colour and style reach the encoder through the file, which ties saving and
        // command-line reading to what the board got.
        Edit()->Lines.SaveToFile(file);
        QProcess cli;
        // LUMO_CLI is a macro with the program's path that the build has to define. The encoder
        // runs as its own process and gets at most 30 seconds.
        cli.start(QStringLiteral(LUMO_CLI), {QStringLiteral("encode"), file});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // The printed hex has to give the same eight bytes, already in the DOS code page.
        QCOMPARE(FromHex(cli.readAllStandardOutput()), expected);
    }
};

// Starts this class as a program of its own, with its own application object, so titles and
// settings paths set here do not reach the other test class.
QTEST_MAIN(TEditCommandsTest)
#include "tst_UEditCommands.moc"
