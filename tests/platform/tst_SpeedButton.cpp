/*
 * Checks a grouped toolbar button: which buttons end up down after a click or a SetDown call, and
 * what its tooltip, accessible texts and picture show. The group tests build a fresh set of six
 * buttons in a known start state, act on one of them and compare the whole set, written as a
 * string of ones and zeros, with the expected string. That way a change to a neighbour that should
 * have been left alone fails the test as well. The remaining tests use a single button without the
 * fixture.
 */
#include "platform/controls/SpeedButton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Buttons A, B, C form group 1 and D group 2 in one toolbar; E has no
// group; F has group 1 but sits in another toolbar.
class TSpeedButtonTest : public QObject
{
    Q_OBJECT

private:
    // The toolbars are the parents of the buttons and delete them when the fixture goes, so the
    // list holds plain pointers that must not be deleted or used after that.
    struct TFixture
    {
        QWidget Toolbar;
        QWidget OtherToolbar;
        QList<TSpeedButton *> Buttons;

        explicit TFixture(bool allowAllUp)
        {
            // Indices 0 to 4 are A to E in the first toolbar. The data rows and the state strings
            // count on this order.
            for (int i = 0; i < 5; ++i)
                Buttons.append(new TSpeedButton(&Toolbar));
            Buttons.append(new TSpeedButton(&OtherToolbar));
            // Group numbers by button index; 0 means no group.
            const int groups[] = {1, 1, 1, 2, 0, 1};
            for (int i = 0; i < 6; ++i) {
                // The group has to be set before the SetDown calls below, because SetDown(true) is
                // refused for a button without a group.
                Buttons[i]->SetGroupIndex(groups[i]);
                // All-up is set for group 1 alone, so D in group 2 stays a button that cannot be
                // put up by clicking it, whatever the parameter says.
                Buttons[i]->SetAllowAllUp(groups[i] == 1 && allowAllUp);
            }
            // A, D and F can be down together because no two of them share both group and toolbar.
            // The start state is therefore "100101".
            Buttons[0]->SetDown(true);
            Buttons[3]->SetDown(true);
            Buttons[5]->SetDown(true);
        }
        // Gives one character per button in list order, A first: "010101" means that B, D and F
        // are down.
        QString DownStates() const
        {
            QString s;
            for (const TSpeedButton *b : Buttons)
                s += b->Down() ? QLatin1Char('1') : QLatin1Char('0');
            return s;
        }
    };

private Q_SLOTS:
    // Expected strings are read against the start state "100101". A click on B (target 1) clears
    // A, sets B and leaves D and F, which gives "010101". The clicks column is the number of
    // OnClick signals the action must raise, which can be 1 even when no state changes.
    void GroupRule_data()
    {
        QTest::addColumn<bool>("allowAllUp");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("clicks");

        QTest::newRow("click on an up button puts it down and the rest of its group up")
            << false << "click" << 1 << "010101" << 1;
        QTest::newRow("click on the down button of a group without all-up keeps it down")
            << false << "click" << 0 << "100101" << 1;
        QTest::newRow("click on the down button of an all-up group puts it up")
            << true << "click" << 0 << "000101" << 1;
        QTest::newRow("click on an up button of an all-up group puts the other up")
            << true << "click" << 2 << "001101" << 1;
        QTest::newRow("click on a button without a group never puts it down")
            << false << "click" << 4 << "100101" << 1;
        QTest::newRow("the only button of its group stays down when clicked")
            << false << "click" << 3 << "100101" << 1;
        // Here A goes up and C goes down just as with a click, but setting the state from code
        // must stay silent, hence 0 clicks.
        QTest::newRow("SetDown(true) puts the rest of the group up and raises nothing")
            << false << "down" << 2 << "001101" << 0;
        QTest::newRow("SetDown(false) is refused in a group without all-up")
            << false << "up" << 0 << "100101" << 0;
        QTest::newRow("SetDown(false) puts the button up in an all-up group")
            << true << "up" << 0 << "000101" << 0;
        QTest::newRow("SetDown(true) is refused without a group")
            << false << "down" << 4 << "100101" << 0;
        // F is already down and its group has no all-up, so it stays down; A, with the same number
        // in the first toolbar, must stay down too.
        QTest::newRow("the same group number in another toolbar is another group")
            << false << "click" << 5 << "100101" << 1;
    }

    void GroupRule()
    {
        QFETCH(bool, allowAllUp);
        QFETCH(QString, action);
        QFETCH(int, target);
        QFETCH(QString, expected);
        QFETCH(int, clicks);

        TFixture f(allowAllUp);
        // Checks the start state first, so that a failure here points at the fixture and not at
        // the action under test.
        QCOMPARE(f.DownStates(), QStringLiteral("100101"));
        TSpeedButton *b = f.Buttons[target];
        // When OnClick arrives the Down state has already changed.
        QString seenInHandler;
        // The handler records the states of the whole set, not just of the clicked button, so the
        // neighbours must also be up to date when the signal arrives.
        connect(b, &TSpeedButton::OnClick, this, [&] { seenInHandler = f.DownStates(); });
        QSignalSpy spy(b, &TSpeedButton::OnClick);

        // Whatever is not "click" becomes a SetDown call: "down" passes true and "up" passes
        // false.
        if (action == QLatin1String("click"))
            b->Click();
        else
            b->SetDown(action == QLatin1String("down"));

        QCOMPARE(f.DownStates(), expected);
        QCOMPARE(spy.count(), clicks);
        // Without a click the handler never ran and its string is still empty, so there is nothing
        // to compare.
        if (clicks)
            QCOMPARE(seenInHandler, expected);
    }

    // The same rule driven by real mouse events instead of Click(). With all-up allowed, the first
    // click puts B down and A up, and the second puts B up again, which leaves "000101" with two
    // signals.
    void MouseClickFollowsTheRule()
    {
        TFixture f(true);
        f.Toolbar.resize(200, 40);
        // Lays out the five buttons of this toolbar with gaps of five pixels, so they do not
        // overlap; F belongs to the other toolbar, which is not shown.
        for (int i = 0; i < 5; ++i)
            f.Buttons[i]->setGeometry(i * 30, 5, 25, 25);
        f.Toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Toolbar));
        QSignalSpy spy(f.Buttons[1], &TSpeedButton::OnClick);

        QTest::mouseClick(f.Buttons[1], Qt::LeftButton);
        QCOMPARE(f.DownStates(), QStringLiteral("010101"));
        QTest::mouseClick(f.Buttons[1], Qt::LeftButton);
        QCOMPARE(f.DownStates(), QStringLiteral("000101"));
        QCOMPARE(spy.count(), 2);

        // A disabled button must ignore the mouse: neither the states nor the signal count may
        // move.
        f.Buttons[1]->setEnabled(false);
        QTest::mouseClick(f.Buttons[1], Qt::LeftButton);
        QCOMPARE(f.DownStates(), QStringLiteral("000101"));
        QCOMPARE(spy.count(), 2);
    }

    // With no shortcut set, the tooltip is exactly the hint, with nothing added.
    void HintIsTheToolTip()
    {
        TSpeedButton b;
        b.SetHint(QStringLiteral("Пауза"));
        QCOMPARE(b.toolTip(), QStringLiteral("Пауза"));
        QCOMPARE(b.Hint(), QStringLiteral("Пауза"));
    }

    // The tooltip adds the command's key to the hint, which stays the name a
    // screen reader gives the button, also when the hint changes.
    void ToolTipShowsTheShortcut()
    {
        TSpeedButton b;
        b.SetHint(QStringLiteral("Остановка строки"));
        b.SetShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
        QCOMPARE(b.toolTip(), QStringLiteral("Остановка строки (Ctrl+T)"));
        // Changing the hint after the shortcut shows that the tooltip is built anew from both
        // parts and does not keep the old hint.
        b.SetHint(QStringLiteral("Движение строки"));
        QCOMPARE(b.toolTip(), QStringLiteral("Движение строки (Ctrl+T)"));
        QCOMPARE(b.Hint(), QStringLiteral("Движение строки"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&b);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Движение строки"));
        QCOMPARE(iface->text(QAccessible::Accelerator), QStringLiteral("Ctrl+T"));
        // Qt's accessibility falls back to the tooltip when a widget has no description, which
        // would make a screen reader repeat the name. The description must therefore come out
        // empty.
        QCOMPARE(iface->text(QAccessible::Description), QString());
        // An empty key sequence takes the bracketed part away again.
        b.SetShortcut(QKeySequence());
        QCOMPARE(b.toolTip(), QStringLiteral("Движение строки"));
    }

    void PictureFollowsState()
    {
        QWidget toolbar;
        auto *b = new TSpeedButton(&toolbar);
        // The group is needed for SetDown(true) below to take effect.
        b->SetGroupIndex(4);
        b->SetAllowAllUp(true);
        b->SetGlyph(QStringLiteral(":/pictures/stay"));
        // Pictures are compared as QImage, which compares pixels; QPixmap offers no such
        // comparison.
        const QImage normal = b->CurrentGlyph().toImage();
        QVERIFY(!normal.isNull());
        // The size is taken in device-independent pixels, so the check holds on a scaled screen
        // too.
        QCOMPARE(b->CurrentGlyph().deviceIndependentSize().toSize(), QSize(16, 16));

        b->SetDown(true);
        const QImage down = b->CurrentGlyph().toImage();
        QVERIFY(!down.isNull());
        QVERIFY(down != normal);

        // The button is still down at this point, so the disabled picture must win over the down
        // picture.
        b->setEnabled(false);
        const QImage disabled = b->CurrentGlyph().toImage();
        QVERIFY(!disabled.isNull());
        QVERIFY(disabled != normal);
        QVERIFY(disabled != down);
    }

    void PictureWithoutDownImageKeepsTheNormalOne()
    {
        TSpeedButton b;
        // Without a group the button would refuse to go down, and the comparison below would prove
        // nothing.
        b.SetGroupIndex(3);
        b.SetGlyph(QStringLiteral(":/pictures/red"));
        const QImage normal = b.CurrentGlyph().toImage();
        b.SetDown(true);
        QCOMPARE(b.CurrentGlyph().toImage(), normal);
    }
};

QTEST_MAIN(TSpeedButtonTest)
#include "tst_SpeedButton.moc"
