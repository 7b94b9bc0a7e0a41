#include "editor/UEdit.h"
#include "board/Board.h"
#include "tests/editor/ShownForm.h"
#include "platform/Application.h"
#include "platform/RxTimer.h"
#include "tests/platform/FakeDialogs.h"
#include "platform/controls/MainMenu.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The main window's keyboard as a user of the classic desktop expects it:
// the menu bar after a lone Alt or F10, Alt with a letter, the length
// control's arrow keys.
class TKeyboardTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TEditForm> FForm;

    TEditForm &ShownForm()
    {
        ShowActive(*FForm);
        FForm->Edit->setFocus();
        return *FForm;
    }

    TMainMenu *Menu() const { return qobject_cast<TMainMenu *>(FForm->menuBar()); }

    // The first title of the menu bar as it is drawn.
    QImage FirstTitle() const
    {
        TMainMenu *menu = Menu();
        return menu->grab(menu->actionGeometry(menu->actions().constFirst())).toImage();
    }

    static bool Shows(const QImage &image, const QColor &colour)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

    // Presses and releases Alt alone, as the focused control receives it.
    static void LoneAlt()
    {
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
    }

    static void MenuKey(const QString &key)
    {
        if (key == QLatin1String("Alt"))
            LoneAlt();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    }

    // The two keys that put the keyboard into the menu bar.
    static void MenuKeys()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("lone Alt") << "Alt";
        QTest::newRow("F10") << "F10";
    }

private Q_SLOTS:
    void initTestCase() { Application().SetTitle(QStringLiteral("Бегущая строка")); }
    void init() { FForm = std::make_unique<TEditForm>(); }
    void cleanup() { FForm.reset(); }

    // The emulator started from the keyboard is stopped, started again and
    // cleared from the keyboard: "Эмулятор" through Alt and its letter, the
    // stop and clear commands by their keys and from the "Табло" menu.
    void EmulatorFromTheKeyboard()
    {
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("Run"));
        QTest::sendKeyEvent(QTest::Click, f.Edit, Qt::Key(0x042D), QStringLiteral("э"), Qt::AltModifier); // Alt+Э
        QVERIFY(LedBoard->StepTimer()->Enabled());
        QVERIFY(!f.UpDownSize->isEnabled());

        QTest::keyClick(f.Edit, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(LedBoard->FStopped);
        QVERIFY(!f.StayBtn->Down());
        QVERIFY(f.MStay->Checked());
        QCOMPARE(f.StayBtn->Hint(), QStringLiteral("Движение строки"));
        QTest::keyClick(f.Edit, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!LedBoard->FStopped);
        QVERIFY(f.StayBtn->Down());
        QVERIFY(!f.MStay->Checked());
        QCOMPARE(f.StayBtn->Hint(), QStringLiteral("Остановка строки"));

        // Alt+Т opens the "Табло" menu; Enter on its first item stops the line.
        QTest::sendKeyEvent(QTest::Click, f.Edit, Qt::Key(0x0422), QStringLiteral("т"), Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), f.MBoard);
        QCOMPARE(f.MBoard->activeAction(), f.MStay->Action());
        QTest::keyClick(f.MBoard, Qt::Key_Return);
        QTRY_VERIFY(LedBoard->FStopped);
        QVERIFY(f.MStay->Checked());
        QTRY_COMPARE(QApplication::focusWidget(), f.Edit);

        QTest::keyClick(f.Edit, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(!LedBoard->StepTimer()->Enabled());
        QVERIFY(LedBoard->Model().Text().isEmpty());
        QVERIFY(f.UpDownSize->isEnabled());
        QCOMPARE(f.Edit->Lines.Text(), QByteArray("Run\r\n"));
    }

    // The file commands have their keys, in the text field too.
    void FileCommandsByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("dialog"); // the file dialog run, if any
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << "";
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "Загрузить ...";
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "Сохранить как ...";
    }

    void FileCommandsByKey()
    {
        QFETCH(int, key);
        QFETCH(QString, dialog);
        TFakeDialogs dialogs;
        dialogs.Answer = QMessageBox::No;
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("ab"));
        QTest::keyClick(f.Edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(dialogs.FileDialogTitles, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        // New and Open ask about the changed text; New clears it.
        QCOMPARE(dialogs.Boxes.size(), key == Qt::Key_S ? 0 : 1);
        QCOMPARE(f.Edit->Lines.Text(), key == Qt::Key_N ? QByteArray() : QByteArray("ab\r\n"));
    }

    void MainMenuOfTheForm()
    {
        ShownForm();
        QVERIFY(Menu());
        QCOMPARE(Menu()->objectName(), QStringLiteral("Menu"));
    }

    void MenuKeyHighlightsTheFirstTitle_data() { MenuKeys(); }

    void MenuKeyHighlightsTheFirstTitle()
    {
        QFETCH(QString, key);
        TEditForm &f = ShownForm();
        TMainMenu *menu = Menu();
        const QImage before = FirstTitle();
        const QColor highlight = menu->palette().color(QPalette::Active, QPalette::Highlight);
        QVERIFY(!Shows(before, highlight));

        MenuKey(key);
        QVERIFY(menu->KeyboardMode());
        QCOMPARE(menu->activeAction(), f.MFile->menuAction());
        QCOMPARE(QApplication::focusWidget(), menu);
        QVERIFY(!QApplication::activePopupWidget());
        const QImage after = FirstTitle();
        QVERIFY(after != before);
        // Windows' own style draws the chosen title in colours of its own,
        // not in the palette's.
#ifndef Q_OS_WIN
        QVERIFY(Shows(after, highlight));
#endif

        // Escape gives the keyboard back to the text, where typing and
        // Ctrl+A work again.
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->KeyboardMode());
        QCOMPARE(QApplication::focusWidget(), f.Edit);
        QCOMPARE(FirstTitle(), before);
        QTest::keyClicks(f.Edit, QStringLiteral("ab"));
        QCOMPARE(f.Edit->Lines.Text(), QByteArray("ab\r\n"));
        QTest::keyClick(f.Edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.Edit->SelLength(), 2);
    }

    void MenuKeyTwiceLeavesTheMenuBar_data() { MenuKeys(); }

    void MenuKeyTwiceLeavesTheMenuBar()
    {
        QFETCH(QString, key);
        TEditForm &f = ShownForm();
        MenuKey(key);
        QVERIFY(Menu()->KeyboardMode());
        MenuKey(key);
        QVERIFY(!Menu()->KeyboardMode());
        QCOMPARE(QApplication::focusWidget(), f.Edit);
    }

    void DownOpensTheHighlightedMenu()
    {
        TEditForm &f = ShownForm();
        QTest::keyClick(f.Edit, Qt::Key_F10);
        QTest::keyClick(Menu(), Qt::Key_Right);
        QCOMPARE(Menu()->activeAction(), f.MAttrib->menuAction());
        QTest::keyClick(Menu(), Qt::Key_Down);
        QTRY_COMPARE(QApplication::activePopupWidget(), f.MAttrib);
        QTest::keyClick(f.MAttrib, Qt::Key_Escape);
        QTest::keyClick(Menu(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), f.Edit);
    }

    void AltWithALetterTypesNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shift");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "f" << false;
        // A letter that is no menu title's (Alt+Ф opens "Файл").
        QTest::newRow("Alt+Ж") << 0x0416 << QStringLiteral("ж") << false;
        QTest::newRow("Alt+Shift+1") << int(Qt::Key_Exclam) << "!" << true;
        QTest::newRow("Alt+space") << int(Qt::Key_Space) << " " << false;
    }

    void AltWithALetterTypesNothing()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, shift);
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("ab"));
        const Qt::KeyboardModifiers modifiers = Qt::AltModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);

        QTest::keyPress(f.Edit, Qt::Key_Alt, Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Press, f.Edit, Qt::Key(key), text, modifiers);
        QTest::sendKeyEvent(QTest::Release, f.Edit, Qt::Key(key), text, modifiers);
        QTest::keyRelease(f.Edit, Qt::Key_Alt, Qt::NoModifier);

        QCOMPARE(f.Edit->Lines.Text(), QByteArray("ab\r\n"));
        // Alt was not alone: the keyboard stays in the text.
        QVERIFY(!Menu()->KeyboardMode());
        QCOMPARE(QApplication::focusWidget(), f.Edit);
        QTest::keyClicks(f.Edit, QStringLiteral("c"));
        QCOMPARE(f.Edit->Lines.Text(), QByteArray("abc\r\n"));
    }

    void TabGoesRound_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    }

    // Tab moves between the field and the length control and round again,
    // either way: neither keeps the focus, and the field takes no tab.
    void TabGoesRound()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TEditForm &f = ShownForm();
        QTRY_COMPARE(QApplication::focusWidget(), f.Edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(QApplication::focusWidget(), f.EdSize);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(QApplication::focusWidget(), f.Edit);
        QCOMPARE(f.Edit->Lines.Text(), QByteArray());
    }

    void LengthArrowKeys_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("clicks");

        QTest::newRow("Up in EdSize") << "EdSize" << int(Qt::Key_Up) << 1 << "22" << 1;
        QTest::newRow("Down in EdSize") << "EdSize" << int(Qt::Key_Down) << 1 << "20" << 1;
        QTest::newRow("Up in UpDownSize") << "UpDownSize" << int(Qt::Key_Up) << 1 << "22" << 1;
        QTest::newRow("Down in UpDownSize") << "UpDownSize" << int(Qt::Key_Down) << 1 << "20" << 1;
        QTest::newRow("Up stops at 30") << "EdSize" << int(Qt::Key_Up) << 12 << "30" << 9;
        QTest::newRow("Down stops at 1") << "UpDownSize" << int(Qt::Key_Down) << 25 << "1" << 20;
    }

    void LengthArrowKeys()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QString, shown);
        QFETCH(int, clicks);
        TEditForm &f = ShownForm();
        QWidget *w = target == QLatin1String("EdSize") ? static_cast<QWidget *>(f.EdSize) : f.UpDownSize;
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QSignalSpy spy(f.UpDownSize, &TUpDown::OnClick);

        for (int i = 0; i < presses; ++i)
            QTest::keyClick(w, Qt::Key(key));

        QCOMPARE(f.EdSize->text(), shown);
        QCOMPARE(f.UpDownSize->Position(), shown.toInt());
        QCOMPARE(spy.count(), clicks);
    }
};

QTEST_MAIN(TKeyboardTest)
#include "tst_Keyboard.moc"
