/*
 * Checks the check marks of menu items, each a TMenuItem wrapped around a QAction that carries the
 * properties RadioItem and GroupIndex. Marks change through SetChecked(), which for a radio item
 * also clears the others of its group in the same submenu. Choosing an item, by Click() or by its
 * shortcut, only raises OnClick and leaves the marks as they were. States are compared as strings
 * of 0 and 1, and one test compares the painted menu rows instead. In each test the properties are
 * set before the action is wrapped.
 */
#include "platform/controls/MenuItem.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

// Submenu 1 holds radio items R1, R2 (group 3) and R3 (group 4) and the
// plain item N (group 5); submenu 2 holds the radio item S1 (group 3).
class TMenuItemTest : public QObject
{
    Q_OBJECT

private:
    // Strings give one character to each item in the order R1, R2, R3, N, S1: "10010" means that
    // R1 and N are checked. A test's target is an index into the same order.
    struct TFixture
    {
        QMenu Menu1;
        QMenu Menu2;
        QList<TMenuItem *> Items;

        explicit TFixture(const QString &checked)
        {
            struct { QMenu *menu; bool radio; int group; } const layout[] = {
                {&Menu1, true, 3}, {&Menu1, true, 3}, {&Menu1, true, 4}, {&Menu1, false, 5}, {&Menu2, true, 3}};
            int i = 0;
            for (const auto &l : layout) {
                QAction *a = l.menu->addAction(QStringLiteral("item %1").arg(i));
                a->setCheckable(true);
                // Set before this action is wrapped, while it belongs to no group yet, so the
                // starting marks are those of the string.
                a->setChecked(checked[i++] == QLatin1Char('1'));
                a->setProperty("RadioItem", l.radio);
                a->setProperty("GroupIndex", l.group);
                Items.append(new TMenuItem(a));
            }
        }
        // The items' states, which must be what the menu shows.
        QString Checked() const
        {
            QString s;
            for (const TMenuItem *m : Items) {
                // The text returned here equals no pattern, so a disagreement fails the comparison
                // in the test and names the reason.
                if (m->Checked() != m->Action()->isChecked())
                    return QStringLiteral("item and its action disagree");
                s += m->Checked() ? QLatin1Char('1') : QLatin1Char('0');
            }
            return s;
        }
    };

private Q_SLOTS:
    void CheckRule_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("clicks");

        // R1 and R2 share group 3 in submenu 1, so checking R2 turns "10000" into "01000".
        QTest::newRow("checking a radio item clears its group in its submenu")
            << "10000" << "check" << 1 << "01000" << 0;
        QTest::newRow("checking a radio item leaves another group")
            << "10100" << "check" << 1 << "01100" << 0;
        // S1 has group 3 too but sits in submenu 2, so its mark stays: groups are told apart by
        // submenu as well as by number.
        QTest::newRow("checking a radio item leaves the same group of another submenu")
            << "10001" << "check" << 1 << "01001" << 0;
        QTest::newRow("checking a radio item leaves a plain item")
            << "10010" << "check" << 2 << "10110" << 0;
        // R1 was the only one checked in its group, which is then left without a mark.
        QTest::newRow("unchecking a radio item touches no other item")
            << "10101" << "uncheck" << 0 << "00101" << 0;
        QTest::newRow("checking a plain item leaves the radio items")
            << "10100" << "check" << 3 << "10110" << 0;
        // A checkable QAction toggles itself when triggered. In this row and the next three the
        // item must not let that show, whether it was checked or not.
        QTest::newRow("choosing an unchecked radio item changes no check mark")
            << "10000" << "trigger" << 1 << "10000" << 1;
        QTest::newRow("choosing the checked radio item keeps it checked")
            << "10000" << "trigger" << 0 << "10000" << 1;
        QTest::newRow("choosing an unchecked plain item leaves it unchecked")
            << "00000" << "trigger" << 3 << "00000" << 1;
        QTest::newRow("choosing a checked plain item leaves it checked")
            << "00010" << "trigger" << 3 << "00010" << 1;
    }

    void CheckRule()
    {
        QFETCH(QString, initial);
        QFETCH(QString, action);
        QFETCH(int, target);
        QFETCH(QString, expected);
        QFETCH(int, clicks);

        TFixture f(initial);
        // Makes sure the wrapping itself changed no mark before the step under test.
        QCOMPARE(f.Checked(), initial);
        TMenuItem *item = f.Items[target];
        QSignalSpy spy(item, &TMenuItem::OnClick);
        QString seenInHandler;
        // Records the marks while OnClick is being raised: a handler must already see the final
        // state, not one that is put right only afterwards.
        connect(item, &TMenuItem::OnClick, this, [&] { seenInHandler = f.Checked(); });

        if (action == QLatin1String("trigger"))
            item->Click();
        else
            item->SetChecked(action == QLatin1String("check"));

        QCOMPARE(f.Checked(), expected);
        // The rows that use SetChecked() expect 0: setting a mark from code does not count as a
        // choice.
        QCOMPARE(spy.count(), clicks);
        if (clicks)
            QCOMPARE(seenInHandler, expected);
    }

    void RadioItemsShowARadioMark()
    {
        TFixture f(QStringLiteral("00000"));
        // Qt's menus draw a radio mark for an action in an exclusive QActionGroup and a check mark
        // otherwise. R1 and R2 therefore share a group, R3 has another, and the plain item N has
        // none.
        QVERIFY(f.Items[0]->Action()->actionGroup());
        QVERIFY(f.Items[0]->Action()->actionGroup()->isExclusive());
        QCOMPARE(f.Items[0]->Action()->actionGroup(), f.Items[1]->Action()->actionGroup());
        QVERIFY(f.Items[0]->Action()->actionGroup() != f.Items[2]->Action()->actionGroup());
        QVERIFY(!f.Items[3]->Action()->actionGroup());
    }

    void UncheckedPlainItemShowsNoMark_data()
    {
        // Words separated by spaces, carried out from left to right; an empty string leaves the
        // item untouched.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("marked");
        QTest::newRow("never checked") << "" << false;
        QTest::newRow("chosen while unchecked") << "trigger" << false;
        QTest::newRow("checked") << "check" << true;
        QTest::newRow("checked, then chosen") << "check trigger" << true;
        QTest::newRow("checked, then unchecked") << "check uncheck" << false;
    }

    // The "Пауза" row of a menu with radio items, as the user sees it, against
    // the same row of a menu whose "Пауза" is a command that cannot be checked.
    void UncheckedPlainItemShowsNoMark()
    {
        QFETCH(QString, steps);
        QFETCH(bool, marked);

        // Both menus get the same captions, shortcut and wrapped radio item, so their rows can
        // differ only by what the second item adds.
        auto build = [](QMenu &menu, bool wrapped) {
            QAction *radio = menu.addAction(QStringLiteral("Скроллинг вверх"));
            radio->setCheckable(true);
            radio->setProperty("RadioItem", true);
            radio->setProperty("GroupIndex", 4);
            new TMenuItem(radio);
            QAction *pause = menu.addAction(QStringLiteral("Пауза"));
            pause->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
            pause->setProperty("GroupIndex", 5);
            // As the form's layout has it.
            pause->setCheckable(wrapped);
            return pause;
        };
        QMenu menu;
        QAction *pause = build(menu, true);
        // Declared after the menu, so it is destroyed before the menu and the action it wraps.
        TMenuItem item(pause);
        QMenu plain;
        QAction *plainPause = build(plain, false);
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("trigger"))
                item.Click();
            else
                item.SetChecked(step == QLatin1String("check"));
        }
        QCOMPARE(item.Checked(), marked);

        // The menus are never shown, so they are sized here before row positions are read.
        menu.adjustSize();
        plain.adjustSize();
        // Equal sizes and row positions are needed for the pictures to be comparable pixel by
        // pixel.
        QCOMPARE(menu.size(), plain.size());
        const QRect row = menu.actionGeometry(pause);
        QCOMPARE(row, plain.actionGeometry(plainPause));
        const QImage shown = menu.grab(row).toImage();
        const QImage expected = plain.grab(row).toImage();
        // Works both ways: without a mark the row must look exactly like the command's, and with
        // one it must differ.
        QCOMPARE(shown == expected, !marked);
    }

    void ShortcutRaisesOnClickOnly()
    {
        QWidget window;
        auto *bar = new QMenuBar(&window);
        QMenu *menu = bar->addMenu(QStringLiteral("Меню"));
        QAction *a = menu->addAction(QStringLiteral("Красный"));
        a->setCheckable(true);
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
        a->setProperty("RadioItem", true);
        a->setProperty("GroupIndex", 3);
        auto *item = new TMenuItem(a);
        QSignalSpy spy(item, &TMenuItem::OnClick);
        window.show();
        window.activateWindow();
        // A shortcut reaches its action only in the active window, so the key press has to wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        // The action is checkable and would normally be checked by its shortcut; both the item and
        // the action must still be unchecked.
        QVERIFY(!item->Checked());
        QVERIFY(!a->isChecked());
    }
};

QTEST_MAIN(TMenuItemTest)
#include "tst_MenuItem.moc"
