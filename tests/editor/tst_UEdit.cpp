/*
 * Checks the main window as it stands soon after construction: start texts and button states,
 * pixel geometry, menus and shortcuts, the LED board, and the help that F1 asks for. Qt Test calls
 * init and cleanup around a test function or data row, so each run gets a form of its own. A
 * function whose name ends in _data fills the table that its namesake fetches row by row. Tests
 * that depend on focus or on being visible go through ShownForm, while those that read plain
 * properties use the hidden form. Application title and help file are set once beforehand, as
 * later expectations contain both.
 */
#include "editor/UAbout.h"
#include "board/Board.h"
#include "editor/Encoder.h"
#include "editor/UEdit.h"
#include "tests/editor/ShownForm.h"
#include "platform/Application.h"
#include "platform/HelpEngine.h"
#include "platform/Pictures.h"
#include "tests/platform/FakeHelp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

class TEditFormTest : public QObject
{
    Q_OBJECT

private:
    // Owns the window under test. It is filled by init and emptied by cleanup, and
    // BoardGoesWithTheWindow empties it early on purpose.
    std::unique_ptr<TEditForm> FForm;

    // Shows and activates the window before handing it out. Focus checks, key shortcuts and
    // grabbed pictures depend on that, so call this rather than using FForm directly when a test
    // needs them.
    TEditForm &ShownForm()
    {
        ShowActive(*FForm);
        return *FForm;
    }

private Q_SLOTS:
    // Runs once, before the first form exists. StartState finds the title in front of " - Новый.",
    // and HelpKey finds the file name in the recorded request.
    void initTestCase()
    {
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        Application().SetHelpFile(QStringLiteral("Lumo.hlp"));
    }

    // A data-driven test gets a new form for each row, so one row cannot leave text or pressed
    // buttons to the next.
    void init() { FForm = std::make_unique<TEditForm>(); }
    // Runs after a failed test too. Resetting an already empty pointer does nothing, which is why
    // a test may destroy the form itself.
    void cleanup() { FForm.reset(); }

    // The state before any typing: red and steady, 21 characters long, with the commands that need
    // text disabled. Both the toolbar button and its menu item are checked, because they are
    // separate objects that the form has to keep in step.
    void StartState()
    {
        TEditForm &f = ShownForm();
        QCOMPARE(EditForm, &f);
        QCOMPARE(f.windowTitle(), QStringLiteral("Бегущая строка - Новый."));
        QCOMPARE(f.Edit->Lines.Text(), QByteArray());
        QCOMPARE(f.Edit->TextLength(), 0);
        QVERIFY(f.RedBtn->Down());
        QVERIFY(f.MRed->Checked());
        QVERIFY(f.StayBtn->Down());
        QCOMPARE(f.StayBtn->Hint(), QStringLiteral("Остановка строки"));
        QCOMPARE(f.EdSize->text(), QStringLiteral("21"));
        QVERIFY(f.EdSize->isReadOnly());
        QCOMPARE(f.UpDownSize->Position(), 21);
        QCOMPARE(f.UpDownSize->Associate(), f.EdSize);
        QVERIFY(!f.ShowBtn->isEnabled());
        QVERIFY(!f.PortBtn->isEnabled());
        QVERIFY(!f.MShow->Enabled());
        QVERIFY(!f.MPort->Enabled());
        QVERIFY(!f.SaveBtn->isEnabled());
        QVERIFY(!TextModified);
        QCOMPARE(f.Edit->MaxLength(), 256);
        QCOMPARE(QApplication::focusWidget(), f.Edit);
        // A bare QVERIFY would report the same expression for any item in the loop, so the caption
        // is passed along to tell which one failed.
        for (TMenuItem *m : {f.MLime, f.MYellow, f.MScrollUp, f.MScrollDown, f.MFlash, f.MPause})
            QVERIFY2(!m->Checked(), qPrintable(m->Caption()));
        for (TSpeedButton *b : {f.GreenBtn, f.YellowBtn, f.FlashBtn, f.ScrollUpBtn, f.ScrollDownBtn, f.PauseBtn})
            QVERIFY2(!b->Down(), qPrintable(b->objectName()));
    }

    void BoardAtStart()
    {
        TEditForm &f = ShownForm();
        QVERIFY(LedBoard);
        QCOMPARE(LedBoard->parentWidget(), f.BrdPanel);
        QCOMPARE(LedBoard->parent(), f.BrdPanel);
        QCOMPARE(f.BrdPanel->parentWidget(), f.BPanel);
        // The sizes hang together: 21 characters of 6 columns give 126 columns, at 3 pixels a dot
        // that is 378 by 24, and one pixel of border on each side makes the panel 380 by 26.
        QCOMPARE(f.BrdPanel->geometry(), QRect(93, 7, 380, 26));
        QCOMPARE(LedBoard->geometry(), QRect(1, 1, 378, 24));
        QCOMPARE(LedBoard->Model().Columns(), 126);
        QCOMPARE(LedBoard->Model().Rows(), 8);
        QCOMPARE(LedBoard->DotSize(), 3);
        QVERIFY(LedBoard->isVisible());
        QVERIFY(LedBoard->Model().Text().isEmpty());

        // Every dot of the board is an unlit LED.
        const QImage image = LedBoard->Image();
        QCOMPARE(image.size(), QSize(378, 24));
        QCOMPARE(OffDot.size(), QSize(3, 3));
        // QImage equality also compares the pixel format, so the reference dot is converted first;
        // otherwise equal colours could still count as different.
        const QImage off = OffDot.convertToFormat(image.format());
        // Counting cells instead of stopping at the first mismatch makes a failure show how many
        // of the 1008 dots were right. A matching 3 by 3 cell adds one.
        int unlit = 0;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 126; ++col)
                unlit += image.copy(col * 3, row * 3, 3, 3) == off;
        QCOMPARE(unlit, 126 * 8);
        // And that is what the window shows.
        QCOMPARE(LedBoard->grab().toImage().convertToFormat(image.format()), image);
    }

    // Destroying the form must take the board with it. The QPointer turns null by itself when the
    // board is deleted, so it proves the deletion, while the two checks after it prove that the
    // globals no longer lead to the old objects.
    void BoardGoesWithTheWindow()
    {
        QVERIFY(LedBoard);
        QPointer<TBoard> board = LedBoard;
        FForm.reset();
        QVERIFY(board.isNull());
        QVERIFY(!LedBoard);
        QVERIFY(!EditForm);
    }

    // Panels are numbered from 0. The blanks at the end of the texts count: the caret and
    // selection rows have one, the length row has none.
    void StatusPanels_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("mode") << 0 << 150 << "";
        QTest::newRow("caret") << 1 << 100 << "Символ - ";
        QTest::newRow("selection") << 2 << 100 << "Выделено - ";
        QTest::newRow("length, no trailing blank") << 3 << 100 << "Всего -";
    }

    // These are the texts of an untouched form. Typing or moving the caret replaces them, so
    // nothing may be typed before the comparison.
    void StatusPanels()
    {
        QFETCH(int, panel);
        QFETCH(int, width);
        QFETCH(QString, text);
        TEditForm &f = ShownForm();
        QCOMPARE(f.StatusBar->PanelCount(), 4);
        QCOMPARE(f.StatusBar->PanelWidth(panel), width);
        QCOMPARE(f.StatusBar->PanelText(panel), text);
    }

    void Window()
    {
        TEditForm &f = ShownForm();
        // The height is where the status bar ends, 127 + 19 = 146, and the width is the toolbar
        // panels plus the logo panel, 566 + 80 = 646.
        QCOMPARE(f.centralWidget()->size(), QSize(646, 146));
        QCOMPARE(f.centralWidget()->y(), f.menuBar()->height());
        // Equal minimum and maximum sizes are what makes the window impossible to resize.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QCOMPARE(f.height(), 146 + f.menuBar()->height());
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.centralWidget()->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(f.centralWidget()->font().pixelSize(), 11);
        QVERIFY(!f.windowIcon().isNull());
        // Centring is checked with a tolerance: two pixels across, and twenty down, where the
        // frame with its title bar is part of the measured rectangle.
        const QPoint screenCentre = f.screen()->availableGeometry().center();
        QVERIFY(qAbs(f.geometry().center().x() - screenCentre.x()) <= 2);
        QVERIFY(qAbs(f.frameGeometry().center().y() - screenCentre.y()) <= 20);
    }

    // Places are relative to the parent named in the row, so a row has to change when a control
    // moves to another panel, even if it looks the same on screen.
    void Layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");

        QTest::newRow("BPanel") << "BPanel" << "centralwidget" << QRect(0, 0, 566, 41);
        QTest::newRow("Panel") << "Panel" << "centralwidget" << QRect(0, 41, 566, 40);
        QTest::newRow("LogoPanel") << "LogoPanel" << "centralwidget" << QRect(566, 0, 80, 80);
        QTest::newRow("Logo") << "Logo" << "LogoPanel" << QRect(1, 1, 78, 78);
        QTest::newRow("Edit") << "Edit" << "centralwidget" << QRect(0, 80, 646, 47);
        QTest::newRow("StatusBar") << "StatusBar" << "centralwidget" << QRect(0, 127, 646, 19);
        // Names and left edges are matched by index and share the count 14 in the loop below; a
        // new button needs an entry in both arrays and a higher count. Index 5, for instance, puts
        // RedBtn at (160, 8). Neighbours 24 pixels apart are 25 wide, so they share one pixel
        // column.
        const char *buttons[] = {"NewBtn", "OpenBtn", "SaveBtn", "ShowBtn", "PortBtn", "RedBtn", "GreenBtn",
                                 "YellowBtn", "FlashBtn", "ScrollUpBtn", "ScrollDownBtn", "PauseBtn", "StayBtn", "ClearBtn"};
        const int lefts[] = {8, 32, 56, 96, 120, 160, 184, 208, 248, 272, 296, 336, 376, 408};
        for (int i = 0; i < 14; ++i)
            QTest::newRow(buttons[i]) << buttons[i] << "Panel" << QRect(lefts[i], 8, 25, 25);
        QTest::newRow("Label1") << "Label1" << "Panel" << QRect(440, 16, 77, 13);
        QTest::newRow("EdSize") << "EdSize" << "Panel" << QRect(520, 12, 25, 17);
        QTest::newRow("UpDownSize") << "UpDownSize" << "Panel" << QRect(545, 12, 15, 17);
        QTest::newRow("Bevel3") << "Bevel3" << "Panel" << QRect(88, 7, 9, 26);
        QTest::newRow("Bevel4") << "Bevel4" << "Panel" << QRect(152, 0, 9, 41);
        QTest::newRow("Bevel5") << "Bevel5" << "Panel" << QRect(240, 7, 9, 26);
        QTest::newRow("Bevel1") << "Bevel1" << "Panel" << QRect(328, 8, 9, 25);
        QTest::newRow("Bevel2") << "Bevel2" << "Panel" << QRect(368, 0, 9, 41);
    }

    // Looks the control up by its object name at any depth. The form is not shown here, so the
    // geometry has to be final once the constructor returns.
    void Layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        const auto *w = FForm->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), place);
    }

    // The two dividers that run the full 41 pixels of the toolbar, Bevel4 and Bevel2, are lowered;
    // the three short ones are raised.
    void BevelStyles()
    {
        QCOMPARE(FForm->Bevel3->Style(), QStringLiteral("bsRaised"));
        QCOMPARE(FForm->Bevel4->Style(), QStringLiteral("bsLowered"));
        QCOMPARE(FForm->Bevel5->Style(), QStringLiteral("bsRaised"));
        QCOMPARE(FForm->Bevel1->Style(), QStringLiteral("bsRaised"));
        QCOMPARE(FForm->Bevel2->Style(), QStringLiteral("bsLowered"));
        for (TBevel *b : {FForm->Bevel1, FForm->Bevel2, FForm->Bevel3, FForm->Bevel4, FForm->Bevel5})
            QCOMPARE(b->Shape(), QStringLiteral("bsLeftLine"));
        QCOMPARE(FForm->BrdPanel->BevelOuter(), QStringLiteral("bvLowered"));
    }

    // Buttons with group 0 stand alone, and those that share another number release one another.
    // In the colour group, 3, allowAllUp is false, so one colour stays down; the mode group, 1,
    // may have none down.
    void Buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("allowAllUp");
        QTest::addColumn<QString>("glyph");

        QTest::newRow("NewBtn") << "NewBtn" << "Новый текст" << "Ctrl+N" << 0 << false << "new";
        QTest::newRow("OpenBtn") << "OpenBtn" << "Загрузить текст" << "Ctrl+O" << 0 << false << "open";
        QTest::newRow("SaveBtn") << "SaveBtn" << "Сохранить текст" << "Ctrl+S" << 0 << false << "save";
        QTest::newRow("ShowBtn") << "ShowBtn" << "Эмулятор" << "" << 0 << false << "show";
        QTest::newRow("PortBtn") << "PortBtn" << "Загрузить в табло" << "" << 0 << false << "port";
        QTest::newRow("RedBtn") << "RedBtn" << "Красный шрифт" << "Ctrl+R" << 3 << false << "red";
        QTest::newRow("GreenBtn") << "GreenBtn" << "Зеленый шрифт" << "Ctrl+G" << 3 << false << "green";
        QTest::newRow("YellowBtn") << "YellowBtn" << "Желтый шрифт" << "Ctrl+Y" << 3 << false << "yellow";
        QTest::newRow("FlashBtn") << "FlashBtn" << "Мигание" << "Ctrl+F" << 1 << true << "flash";
        QTest::newRow("ScrollUpBtn") << "ScrollUpBtn" << "Скроллинг вверх" << "Ctrl+U" << 1 << true << "scrollup";
        QTest::newRow("ScrollDownBtn") << "ScrollDownBtn" << "Скроллинг вниз" << "Ctrl+D" << 1 << true << "scrolldown";
        QTest::newRow("PauseBtn") << "PauseBtn" << "Пауза" << "Ctrl+P" << 2 << true << "pause";
        QTest::newRow("StayBtn") << "StayBtn" << "Остановка строки" << "Ctrl+T" << 4 << true << "stay";
        QTest::newRow("ClearBtn") << "ClearBtn" << "Очистка" << "Ctrl+L" << 0 << false << "clear";
    }

    // The hint names the button; the tooltip adds the key of its command.
    void Buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        QFETCH(int, group);
        QFETCH(bool, allowAllUp);
        QFETCH(QString, glyph);
        const auto *b = FForm->findChild<TSpeedButton *>(name);
        QVERIFY(b);
        QCOMPARE(b->Hint(), hint);
        // With a key the tooltip reads "Красный шрифт (Ctrl+R)"; ShowBtn has no key, so its
        // tooltip is the bare hint without empty brackets.
        QCOMPARE(b->toolTip(), shortcut.isEmpty() ? hint : QStringLiteral("%1 (%2)").arg(hint, shortcut));
        QCOMPARE(b->GroupIndex(), group);
        QCOMPARE(b->AllowAllUp(), allowAllUp);
        QCOMPARE(b->Glyph(), QStringLiteral(":/pictures/") + glyph);
        QVERIFY(Pictures::Exists(b->Glyph()));
        // A glyph comes as a pair in the resources, such as ":/pictures/new" and
        // ":/pictures/new-disabled". A new button needs both pictures.
        QVERIFY(Pictures::Exists(b->Glyph() + QStringLiteral("-disabled")));
        QVERIFY(!b->CurrentGlyph().isNull());
    }

    // The last column is the object name of the menu that holds the item. MShow and MPort name the
    // menu bar itself, "Menu", because they are commands placed directly in it. Group numbers are
    // separate from those of the buttons: flashing is 4 here and 1 there.
    void MenuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("radio");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("submenu");

        QTest::newRow("MNew") << "MNew" << "Новый" << "Ctrl+N" << false << 0 << "MFile";
        QTest::newRow("MLoad") << "MLoad" << "Загрузить ..." << "Ctrl+O" << false << 0 << "MFile";
        QTest::newRow("MSave") << "MSave" << "Сохранить ..." << "Ctrl+S" << false << 0 << "MFile";
        QTest::newRow("MConnect") << "MConnect" << "Подключение к табло ..." << "" << false << 0 << "MFile";
        QTest::newRow("MExit") << "MExit" << "Выход" << "" << false << 0 << "MFile";
        QTest::newRow("MRed") << "MRed" << "Красный" << "Ctrl+R" << true << 3 << "MColor";
        QTest::newRow("MLime") << "MLime" << "Зеленый" << "Ctrl+G" << true << 3 << "MColor";
        QTest::newRow("MYellow") << "MYellow" << "Желтый" << "Ctrl+Y" << true << 3 << "MColor";
        QTest::newRow("MScrollUp") << "MScrollUp" << "Скроллинг вверх" << "Ctrl+U" << true << 4 << "MAttrib";
        QTest::newRow("MScrollDown") << "MScrollDown" << "Скроллинг вниз" << "Ctrl+D" << true << 4 << "MAttrib";
        QTest::newRow("MFlash") << "MFlash" << "Мигание" << "Ctrl+F" << true << 4 << "MAttrib";
        QTest::newRow("MPause") << "MPause" << "Пауза" << "Ctrl+P" << false << 5 << "MAttrib";
        QTest::newRow("MShow") << "MShow" << "&Эмулятор" << "" << false << 0 << "Menu";
        QTest::newRow("MStay") << "MStay" << "Остановка строки" << "Ctrl+T" << false << 0 << "MBoard";
        QTest::newRow("MClear") << "MClear" << "Очистка" << "Ctrl+L" << false << 0 << "MBoard";
        QTest::newRow("MPort") << "MPort" << "&Загрузить" << "" << false << 0 << "Menu";
        QTest::newRow("HHelp") << "HHelp" << "Справка" << "F1" << false << 0 << "MHelp";
        QTest::newRow("HAbout") << "HAbout" << "О программе ..." << "" << false << 0 << "MHelp";
    }

    void MenuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, radio);
        QFETCH(int, group);
        QFETCH(QString, submenu);
        // The action is named after its item with "Action" appended, so MNew is found as
        // MNewAction. TMenuItem::Of then leads from the action back to the item.
        const auto *action = FForm->findChild<QAction *>(item + QStringLiteral("Action"));
        QVERIFY(action);
        const TMenuItem *m = TMenuItem::Of(action);
        QVERIFY(m);
        QCOMPARE(m->Caption(), caption);
        // An empty text makes an empty key sequence, so rows without a shortcut also prove that
        // the action has none.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(m->RadioItem(), radio);
        QCOMPARE(m->GroupIndex(), group);
        // An action can be attached to more than one object, so it is enough that one of them is
        // the expected menu.
        bool placed = false;
        for (QObject *o : action->associatedObjects())
            placed = placed || o->objectName() == submenu;
        QVERIFY2(placed, qPrintable(item + QStringLiteral(" not in ") + submenu));
    }

    void MenuOrder()
    {
        QStringList top;
        for (QAction *a : FForm->Menu->actions())
            top.append(a->text());
        QCOMPARE(top, (QStringList{QStringLiteral("&Файл"), QStringLiteral("&Атрибуты"), QStringLiteral("&Эмулятор"),
                                   QStringLiteral("&Табло"), QStringLiteral("&Загрузить"), QStringLiteral("&Помощь")}));
        // Each title has its own key for Alt.
        QSet<QKeySequence> mnemonics;
        // Equal keys collapse in the set, so its size equals the number of titles just when the
        // Alt keys all differ. A title without "&" yields an empty key and fails by name first.
        for (QAction *a : FForm->Menu->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            QVERIFY2(!key.isEmpty(), qPrintable(a->text()));
            mnemonics.insert(key);
        }
        QCOMPARE(mnemonics.size(), FForm->Menu->actions().size());
        QStringList help;
        // Separators are written as "-", which lets one list comparison check both the order of
        // the entries and where the groups are divided.
        for (QAction *a : FForm->MHelp->actions())
            help.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(help, (QStringList{QStringLiteral("Справка"), QStringLiteral("-"), QStringLiteral("О программе ...")}));
        // No two commands of the window share a key.
        QSet<QKeySequence> keys;
        // Actions without a shortcut are left out of both the set and the count; otherwise their
        // equal empty keys would look like a clash.
        int withKey = 0;
        for (QAction *a : FForm->findChildren<QAction *>())
            if (!a->shortcut().isEmpty()) {
                keys.insert(a->shortcut());
                ++withKey;
            }
        QCOMPARE(keys.size(), withKey);
        QStringList file;
        for (QAction *a : FForm->MFile->actions())
            file.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file, (QStringList{QStringLiteral("Новый"), QStringLiteral("Загрузить ..."), QStringLiteral("Сохранить ..."),
                                    QStringLiteral("-"), QStringLiteral("Подключение к табло ..."), QStringLiteral("-"),
                                    QStringLiteral("Выход")}));
        QStringList attrib;
        for (QAction *a : FForm->MAttrib->actions())
            attrib.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(attrib, (QStringList{QStringLiteral("Цвет шрифта"), QStringLiteral("-"), QStringLiteral("Скроллинг вверх"),
                                      QStringLiteral("Скроллинг вниз"), QStringLiteral("Мигание"), QStringLiteral("-"),
                                      QStringLiteral("Пауза")}));
    }

    // Choosing a colour by its shortcut reaches the item, and the item
    // changes no check mark by itself.
    void ShortcutChangesNoCheckMark()
    {
        TEditForm &f = ShownForm();
        int clicks = 0;
        // The lambda counts into a local variable, which works because the item is not clicked
        // again between the end of this function and the form's destruction in cleanup.
        connect(f.MLime, &TMenuItem::OnClick, this, [&] { ++clicks; });
        QTest::keyClick(f.Edit, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(clicks, 1);
        QVERIFY(f.MRed->Checked());
        QVERIFY(!f.MLime->Checked());
    }

    void EveryTextFitsItsPlace()
    {
        TEditForm &f = ShownForm();
        const auto labels = f.findChildren<QLabel *>();
        // Labels without text, such as one that carries a picture, have nothing to measure.
        for (const QLabel *l : labels)
            if (!l->text().isEmpty())
                QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->objectName()));
        // 30 is the greatest length the up-down control reaches. The edit is 25 pixels wide, so
        // after taking off 4 the number has to be narrower than 21.
        QVERIFY(f.EdSize->fontMetrics().horizontalAdvance(QStringLiteral("30")) < f.EdSize->width() - 4);
        // The longest texts the first panels get.
        const QFontMetrics fm = f.StatusBar->fontMetrics();
        const QString longest[] = {QStringLiteral("Режим - скроллинг вверх."), QStringLiteral("Символ - 256"),
                                   QStringLiteral("Выделено - 256"), QStringLiteral("Всего - 256")};
        // The index in the array is the panel number. The last three texts use 256, the field's
        // length limit, and 5 pixels of the panel are kept free.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(fm.horizontalAdvance(longest[i]) <= f.StatusBar->PanelRect(i).width() - 5, qPrintable(longest[i]));
    }

    void PicturesOfLogoAndIcon()
    {
        const QPixmap logo = FForm->Logo->pixmap();
        QVERIFY(!logo.isNull());
        // The picture has exactly the size of the Logo label, 78 by 78, so it fills the label
        // unscaled.
        QCOMPARE(logo.size(), QSize(78, 78));
        // A QIcon can be non-null and still give no picture, so one is actually requested.
        QVERIFY(!FForm->windowIcon().pixmap(32, 32).isNull());
    }

    void HelpKey_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("in the text field") << "Edit";
        QTest::newRow("in the length edit of the toolbar") << "EdSize";
    }

    void HelpKey()
    {
        QFETCH(QString, focus);
        // Takes the place of the help engine and records requests, so it has to exist before F1 is
        // pressed.
        TFakeHelp help;
        TEditForm &f = ShownForm();
        auto *w = f.findChild<QWidget *>(focus);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
        // Exactly one request is expected from either focus, so a key press must not be answered
        // both by the focused control and by the menu's F1 command.
        QCOMPARE(help.Requests.size(), 1);
        QCOMPARE(help.Requests[0], qMakePair(QStringLiteral("Lumo.hlp"), 1));
    }

    void HelpContextsEndAtTopicOne()
    {
        for (const char *name : {"EditForm", "Edit", "Panel", "BPanel", "BrdPanel"}) {
            // findChild searches below the form and cannot return the form itself, hence the
            // special case.
            QWidget *w = QLatin1String(name) == QLatin1String("EditForm") ? FForm.get()
                                                                           : FForm->findChild<QWidget *>(QLatin1String(name));
            QCOMPARE(w->property("HelpContext").toInt(), 1);
        }
        // Here the context that the help engine works out for a control is checked, not the
        // control's own property, so controls without a number of their own are covered as well.
        for (QWidget *w : FForm->centralWidget()->findChildren<QWidget *>())
            QVERIFY2(THelpEngine::ContextOf(w) == 1, qPrintable(w->objectName()));
    }

    // The help window's page is the user's guide (docs/guide.md), made into
    // HTML at build time: the window shows every heading of the guide, in
    // order, and topic 1 is the anchor at the guide's title.
    void HelpWindowShowsTheGuide()
    {
        // The source directory comes from an environment variable that the test run must set. If
        // the guide cannot be opened, the message gives the path that was tried.
        QFile guide(QDir(qEnvironmentVariable("LUMO_SOURCE_DIR")).filePath(QStringLiteral("docs/guide.md")));
        QVERIFY2(guide.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(guide.fileName()));
        // Matches one or more "#", then blanks, then skips tags in front of the text: "# <a
        // name=\"topic1\"></a>Title" gives "Title".
        static const QRegularExpression heading(QStringLiteral("^#+\\s+(?:<[^>]*>)*(.*)$"));
        QStringList headings;
        for (const QString &line : QString::fromUtf8(guide.readAll()).split(u'\n'))
            if (const QRegularExpressionMatch m = heading.match(line); m.hasMatch())
                headings.append(m.captured(1).trimmed());
        // With an empty list the order check below would pass without comparing anything.
        QVERIFY(headings.size() > 5);

        THelpEngine::Current().ShowTopic(QStringLiteral("Lumo.hlp"), 1);
        QTextBrowser *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QTextBrowser *>(w); b && b->isVisible())
                window = b;
        QVERIFY(window);
        // A failed check returns from the function at once; the guard closes the window on that
        // path too, so it does not stay open for later tests.
        const auto close = qScopeGuard([window] { window->close(); });
        QCOMPARE(window->source().fragment(), QStringLiteral("topic1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Бегущая строка — справка"));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));

        const QString text = window->toPlainText();
        // Each search starts behind the previous match, which checks the order and makes a
        // repeated heading appear twice. A 5-character heading found at 10 moves the start to 15.
        qsizetype from = 0;
        for (const QString &h : std::as_const(headings)) {
            const qsizetype at = text.indexOf(h, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("heading \"%1\" not shown in order").arg(h)));
            from = at + h.size();
        }

        // Anchors are stored in the character format of text fragments, so blocks are walked until
        // one holds topic1; the text of that whole block is then the title.
        QString anchored;
        for (QTextBlock block = window->document()->begin(); block.isValid() && anchored.isEmpty(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorNames().contains(QStringLiteral("topic1")))
                    anchored = block.text();
        QCOMPARE(anchored, headings.first());
    }

    void AttrTxtToStrReadsTheField()
    {
        // With nothing selected the bytes go in at the caret, without key presses.
        FForm->Edit->SetSelText(QByteArray("AB"));
        // Red and steady, as the field types by default.
        QCOMPARE(FForm->AttrTxtToStr(), QByteArray("\x10\x01" "AB"));
    }
};

// Supplies main with the application object and runs the private slots. The .moc include after it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TEditFormTest)
#include "tst_UEdit.moc"
