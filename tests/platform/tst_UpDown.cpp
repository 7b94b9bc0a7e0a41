/*
 * Checks a pair of up and down arrows tied to a line edit: each step must move the position by one
 * within its limits, write it to the edit and raise OnClick with the direction. Steps are made by
 * a direct Click call, by the mouse on either half and by arrow keys in the edit or in the control
 * itself. A step that a limit or the disabled state stops must raise nothing, and neither must
 * setting the position from code.
 */
#include "platform/controls/UpDown.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TUpDownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The range in the test is 1 to 30. From 29 a step up gives 30 and one signal; from 30 it
    // gives 30 and no signal, because OnClick reports a change and not an attempt.
    void Click_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("clicks");

        QTest::newRow("up inside the range") << 21 << true << 22 << 1;
        QTest::newRow("down inside the range") << 21 << false << 20 << 1;
        QTest::newRow("up to the maximum") << 29 << true << 30 << 1;
        QTest::newRow("down to the minimum") << 2 << false << 1 << 1;
        QTest::newRow("up at the maximum changes nothing") << 30 << true << 30 << 0;
        QTest::newRow("down at the minimum changes nothing") << 1 << false << 1 << 0;
    }

    void Click()
    {
        QFETCH(int, position);
        QFETCH(bool, up);
        QFETCH(int, expected);
        QFETCH(int, clicks);

        // Declared before the up-down, so it is destroyed after it and the control never refers to
        // an edit that is gone.
        QLineEdit edit;
        TUpDown u;
        u.SetMin(1);
        u.SetMax(30);
        u.SetPosition(position);
        // Associating the edit also shows the current position in it: the rows at the limits
        // expect the text although no step takes place.
        u.SetAssociate(&edit);
        QSignalSpy spy(&u, &TUpDown::OnClick);
        int seenInHandler = 0;
        // Reads the edit inside the handler, so the new number must already be there when the
        // signal is raised.
        connect(&u, &TUpDown::OnClick, this, [&] { seenInHandler = edit.text().toInt(); });

        u.Click(up ? TUDBtnType::btNext : TUDBtnType::btPrev);

        QCOMPARE(u.Position(), expected);
        QCOMPARE(edit.text(), QString::number(expected));
        QCOMPARE(spy.count(), clicks);
        // With no signal there are no arguments to read, and the value seen by the handler is
        // still 0.
        if (clicks) {
            QCOMPARE(spy.at(0).at(0).value<TUDBtnType>(), up ? TUDBtnType::btNext : TUDBtnType::btPrev);
            QCOMPARE(seenInHandler, expected);
        }
    }

    void MouseOnTheHalves()
    {
        QWidget window;
        QLineEdit edit(&window);
        auto *u = new TUpDown(&window);
        // The control is 17 pixels high, so y = 3 falls in the upper half and y = 14 in the lower
        // half.
        u->setGeometry(30, 0, 15, 17);
        u->SetMin(1);
        u->SetMax(30);
        u->SetPosition(21);
        u->SetAssociate(&edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(u, Qt::LeftButton, {}, QPoint(7, 3));
        QCOMPARE(edit.text(), QStringLiteral("22"));
        // Two clicks down from 22 pass 21 and end at 20.
        QTest::mouseClick(u, Qt::LeftButton, {}, QPoint(7, 14));
        QTest::mouseClick(u, Qt::LeftButton, {}, QPoint(7, 14));
        QCOMPARE(edit.text(), QStringLiteral("20"));

        // While disabled, a click on the upper half must leave the position at 20.
        u->setEnabled(false);
        QTest::mouseClick(u, Qt::LeftButton, {}, QPoint(7, 3));
        QCOMPARE(u->Position(), 20);
    }

    // The inEdit column chooses which widget has the focus when the key is pressed. In the
    // disabled row the key goes to the edit, which is itself enabled, and still must not move the
    // position.
    void ArrowKeys_data()
    {
        QTest::addColumn<bool>("inEdit");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("Up in the edit") << true << int(Qt::Key_Up) << 21 << 22 << true;
        QTest::newRow("Down in the edit") << true << int(Qt::Key_Down) << 21 << 20 << true;
        QTest::newRow("Up in the up-down") << false << int(Qt::Key_Up) << 21 << 22 << true;
        QTest::newRow("Down in the up-down") << false << int(Qt::Key_Down) << 21 << 20 << true;
        QTest::newRow("Up at the maximum") << true << int(Qt::Key_Up) << 30 << 30 << true;
        QTest::newRow("Down at the minimum") << false << int(Qt::Key_Down) << 1 << 1 << true;
        QTest::newRow("Up while disabled") << true << int(Qt::Key_Up) << 21 << 21 << false;
        QTest::newRow("another key in the edit") << true << int(Qt::Key_PageUp) << 21 << 21 << true;
    }

    void ArrowKeys()
    {
        QFETCH(bool, inEdit);
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(int, expected);
        QFETCH(bool, enabled);

        QWidget window;
        auto *edit = new QLineEdit(&window);
        // Read-only keeps typing out of the edit; the arrow keys must work there regardless.
        edit->setReadOnly(true);
        auto *u = new TUpDown(&window);
        u->setGeometry(30, 0, 15, 17);
        u->SetMin(1);
        u->SetMax(30);
        u->SetPosition(position);
        u->SetAssociate(edit);
        u->setEnabled(enabled);
        window.show();
        // Waits for the window to be active and not merely exposed, since keyboard focus needs an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The cast gives both branches a common type; the two widget classes are otherwise
        // unrelated pointers to the compiler.
        QWidget *target = inEdit ? static_cast<QWidget *>(edit) : u;
        target->setFocus();
        // Focus may arrive late, so it is awaited. For the rows outside the edit this also shows
        // that the up-down can take the focus itself.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QSignalSpy spy(u, &TUpDown::OnClick);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QCOMPARE(u->Position(), expected);
        QCOMPARE(edit->text(), QString::number(expected));
        // The number of signals follows from the row: 21 to 22 expects one, 30 to 30 expects none.
        QCOMPARE(spy.count(), expected == position ? 0 : 1);
        if (spy.count())
            QCOMPARE(spy.at(0).at(0).value<TUDBtnType>(),
                     key == Qt::Key_Up ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }

    // Values outside the range are pulled to the nearest limit, 99 to 30 and -5 to 1. The position
    // really changes here, yet OnClick stays silent because no user step was made.
    void PositionIsClampedAndRaisesNothing()
    {
        TUpDown u;
        u.SetMin(1);
        u.SetMax(30);
        QSignalSpy spy(&u, &TUpDown::OnClick);
        u.SetPosition(99);
        QCOMPARE(u.Position(), 30);
        u.SetPosition(-5);
        QCOMPARE(u.Position(), 1);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TUpDownTest)
#include "tst_UpDown.moc"
