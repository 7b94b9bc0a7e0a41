#include "board/Board.h"
#include "tests/board/BoardBytes.h"
#include "board/BoardSimulator.h"
#include "board/Matrix6x8.h"
#include "platform/RxTimer.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A board as the main window makes it, on a simulated clock.
struct TRig {
    explicit TRig(int columns, int rows = 8)
    {
        board.SetColumns(std::uint16_t(columns));
        board.SetRows(std::uint16_t(rows));
        board.SetDotSize(3);
        sim = std::make_unique<TBoardSimulator>(board);
    }
    QList<QByteArray> Frame() const { return sim->FrameText(); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            QVERIFY(sim->Step());
    }

    QWidget owner;
    TBoard board{&owner};
    std::unique_ptr<TBoardSimulator> sim;
};

QByteArray Joined(const QList<QByteArray> &lines) { return lines.join('\n'); }

// The rows (1-based) in which some dot is lit, as "1-7", "8", "none".
QByteArray LitRows(const QList<QByteArray> &frame)
{
    QList<int> rows;
    for (int r = 0; r < frame.size(); ++r)
        if (frame[r].count('.') != frame[r].size())
            rows.append(r + 1);
    if (rows.isEmpty())
        return "none";
    QByteArray text = QByteArray::number(rows.first());
    if (rows.size() > 1)
        text += "-" + QByteArray::number(rows.last());
    return rows.last() - rows.first() + 1 == rows.size() ? text : "gaps";
}

const QByteArray HelloWorld = Bytes({16, 1, 'H', 'E', 'L', 'L', 'O', 17, 5, 'W', 'O', 'R', 'L', 'D'});

} // namespace

class TestBoardAnimation : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void windowOfShortText();
    void firstStepPaintsPreviousPicture();
    void helloWorldPause();
    void haltKeepsEffects();
    void haltedOnPauseCell();
    void verticalScrollRows_data();
    void verticalScrollRows();
    void flashPhases();
    void showTextRestarts();
    void resetDuringPause();
    void textWithoutCellsStaysIdle_data();
    void textWithoutCellsStaysIdle();
    void attributeZeroShowsSteadyRed();
    void zeroSecondPauseEndsAtOnce();
    void rowsBelowEighthStayDark();
    void columnsPastWindowStayDark_data();
    void columnsPastWindowStayDark();
    void realTimersStayQuietInSimulation();
};

void TestBoardAnimation::cells_data()
{
    QTest::addColumn<QByteArray>("board");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("attr");
    QTest::newRow("switches, a pause and three letters")
        << Bytes({16, 1, 'A', 'B', 17, 5, 16, 6, 'C'}) << QByteArray("AB  C") << Bytes({1, 1, 17, 5, 6});
    QTest::newRow("characters before any switch have attribute 0")
        << QByteArray("AB") << QByteArray("AB") << Bytes({0, 0});
    QTest::newRow("other bytes below 32 add no cell")
        << Bytes({16, 2, 'A', 1, 13, 10, 'B'}) << QByteArray("AB") << Bytes({2, 2});
    QTest::newRow("switch at the end changes nothing")
        << Bytes({16, 3, 'A', 16, 5}) << QByteArray("A") << Bytes({3});
    QTest::newRow("cyrillic and symbols are cells")
        << Bytes({16, 9, 0x80, 0xEF, 0xB8, 0xFF}) << Bytes({0x80, 0xEF, 0xB8, 0xFF}) << Bytes({9, 9, 9, 9});
    // Malformed strings are shown, not refused.
    QTest::newRow("a switch takes any byte below 32 as its code")
        << Bytes({16, 20, 'A', 16, 17, 5, 'B'}) << QByteArray("A  B") << Bytes({20, 17, 5, 17});
    QTest::newRow("pause codes in a row make one cell each")
        << Bytes({17, 17, 5}) << QByteArray("   ") << Bytes({17, 17, 5});
    QTest::newRow("a pause without seconds is one blank cell")
        << Bytes({16, 2, 17, 'A', 17}) << QByteArray(" A ") << Bytes({17, 2, 17});
    QTest::newRow("the byte after a pause code is a cell, even a switch")
        << Bytes({17, 16, 3, 'A', 17, 12}) << QByteArray("  A  ") << Bytes({17, 16, 3, 17, 12});
}

void TestBoardAnimation::cells()
{
    QFETCH(QByteArray, board);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, attr);
    TRig rig(126);
    rig.sim->ShowText(board);
    QCOMPARE(rig.board.Text(), text);
    QCOMPARE(rig.board.Attr(), attr);
    QCOMPARE(rig.board.ColPhase(), 1);
    QVERIFY(rig.board.StepTimer()->Enabled());
    QVERIFY(rig.board.BlinkTimer()->isActive());
}

void TestBoardAnimation::windowOfShortText()
{
    // A text shorter than the window repeats with no gap.
    TRig rig(24);
    rig.sim->ShowText(Bytes({16, 1, 'A', 'B'}));
    QCOMPARE(rig.board.WinText(), QByteArray("FtABABA"));
    QCOMPARE(rig.board.WinAttr(), Bytes({'F', 'a', 1, 1, 1, 1, 1}));
    QCOMPARE(rig.board.NextChar(), 2);
}

void TestBoardAnimation::firstStepPaintsPreviousPicture()
{
    TRig rig(12);
    rig.sim->ShowText(Bytes({16, 2, 'I'}));
    const QImage blank = rig.board.Image();
    QImage shownAtStep;
    QObject::connect(&rig.board, &TBoard::Painted, &rig.board,
                     [&] { shownAtStep = rig.board.Image(); });
    rig.Steps(1);
    QCOMPARE(shownAtStep, blank); // step 1 paints what was there
    const QImage first = rig.board.Image();
    QVERIFY(first != blank);
    rig.Steps(1);
    QCOMPARE(shownAtStep, first); // the first frame reaches the screen at step 2
}

void TestBoardAnimation::helloWorldPause()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(41);
    QVERIFY(!rig.board.Paused());
    rig.Steps(1);
    QCOMPARE(rig.board.WinText(), QByteArray("  WORLDH"));
    QCOMPARE(rig.board.WinAttr().left(2), Bytes({17, 5}));
    QCOMPARE(rig.board.ColPhase(), 1);
    QVERIFY(rig.board.Paused());
    QCOMPARE(rig.board.PauseTimer()->interval(), 5000);
    QCOMPARE(rig.sim->Now(), 42 * 25);

    // Frame 43: W flush with the left edge, the text after it in steady red.
    rig.Steps(1);
    const QList<QByteArray> standing = rig.Frame();
    QCOMPARE(Joined(standing), QByteArray("R...R..RRR..RRRR..R.....RRR...\n"
                                          "R...R.R...R.R...R.R.....R..R..\n"
                                          "R...R.R...R.R...R.R.....R...R.\n"
                                          "R.R.R.R...R.RRRR..R.....R...R.\n"
                                          "R.R.R.R...R.R.R...R.....R...R.\n"
                                          "R.R.R.R...R.R..R..R.....R..R..\n"
                                          ".R.R...RRR..R...R.RRRRR.RRR...\n"
                                          ".............................."));

    // 5 s of standing: the pause tick at 42 * 25 + 5000 ms comes before the
    // step due at the same instant, which moves the text again.
    for (int step = 44; step <= 241; ++step) {
        QVERIFY(rig.sim->Step());
        QCOMPARE(rig.Frame(), standing);
        QVERIFY(rig.board.Paused());
    }
    QCOMPARE(rig.sim->Now(), 241 * 25);
    rig.Steps(1);
    QVERIFY(!rig.board.Paused());
    QVERIFY(!rig.board.PauseTimer()->isActive());
    QCOMPARE(rig.board.ColPhase(), 2);
    QCOMPARE(rig.Frame(), standing); // step 242 rendered before it moved
    rig.Steps(1);
    QVERIFY(rig.Frame() != standing);
}

void TestBoardAnimation::haltKeepsEffects()
{
    TRig rig(24);
    rig.sim->ShowText(Bytes({16, 5, 'A', 'B', 16, 9, 'C'})); // flash and scroll up
    rig.Steps(9);
    rig.board.FStopped = true;
    rig.Steps(1); // the step that halts still renders the last moving frame
    const int phase = rig.board.ColPhase();
    const QByteArray window = rig.board.WinText();
    QSet<QByteArray> frames;
    for (int i = 0; i < 60; ++i) {
        rig.Steps(1);
        QCOMPARE(rig.board.ColPhase(), phase);
        QCOMPARE(rig.board.WinText(), window);
        frames.insert(Joined(rig.Frame()));
    }
    QVERIFY2(frames.size() > 2, "flash and scrolling go on while halted");
    rig.board.FStopped = false;
    rig.Steps(1);
    QCOMPARE(rig.board.ColPhase(), phase + 1);
}

void TestBoardAnimation::haltedOnPauseCell()
{
    // Halted with the pause cell at position 1: each pause that ends starts
    // again; after the release the text moves once the pause in progress ends.
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    rig.board.FStopped = true;
    rig.sim->Run(5000); // the first pause ends...
    rig.Steps(1);       // ...and the next step starts another one
    QVERIFY(rig.board.Paused());
    QVERIFY(rig.board.PauseTimer()->isActive());
    rig.board.FStopped = false;
    rig.Steps(10);
    QCOMPARE(rig.board.ColPhase(), 1);
    rig.sim->Run(5000);
    QVERIFY(!rig.board.Paused());
    rig.Steps(1);
    QCOMPARE(rig.board.ColPhase(), 2);
}

void TestBoardAnimation::verticalScrollRows_data()
{
    QTest::addColumn<int>("attribute");
    QTest::addColumn<bool>("blink");
    QTest::addColumn<int>("stepSinceTick");
    QTest::addColumn<QByteArray>("rows");
    const char *table[8][4] = {
        // scroll up blink, scroll up no blink, scroll down no blink, scroll down blink
        {"8", "1-7", "1-8", "none"}, {"7-8", "1-6", "2-8", "1"}, {"6-8", "1-5", "3-8", "1-2"},
        {"5-8", "1-4", "4-8", "1-3"}, {"4-8", "1-3", "5-8", "1-4"}, {"3-8", "1-2", "6-8", "1-5"},
        {"2-8", "1", "7-8", "1-6"}, {"1-8", "none", "8", "1-7"},
    };
    for (int step = 1; step <= 8; ++step) {
        const auto name = [&](const char *effect) {
            return QByteArray(effect) + ", step " + QByteArray::number(step);
        };
        QTest::newRow(name("up, blink on")) << 9 << true << step << QByteArray(table[step - 1][0]);
        QTest::newRow(name("up, blink off")) << 9 << false << step << QByteArray(table[step - 1][1]);
        QTest::newRow(name("down, blink off")) << 13 << false << step << QByteArray(table[step - 1][2]);
        QTest::newRow(name("down, blink on")) << 13 << true << step << QByteArray(table[step - 1][3]);
    }
}

void TestBoardAnimation::verticalScrollRows()
{
    QFETCH(int, attribute);
    QFETCH(bool, blink);
    QFETCH(int, stepSinceTick);
    QFETCH(QByteArray, rows);
    // 0xB2 lights some dot in every one of the 8 rows.
    TRig rig(30);
    rig.sim->ShowText(Bytes({16, attribute, 0xB2}));
    // Blink ticks at 500 ms (blink on) and 1000 ms (off) come before steps 20 and 40.
    const int tickStep = blink ? 20 : 40;
    rig.Steps(tickStep + stepSinceTick - 1);
    QCOMPARE(rig.board.Blink(), blink);
    QCOMPARE(LitRows(rig.Frame()), rows);
}

void TestBoardAnimation::flashPhases()
{
    TRig rig(12);
    rig.sim->ShowText(Bytes({16, 6, 0xFF})); // flashing green block
    rig.board.FStopped = true;
    for (int step = 1; step <= 80; ++step) {
        rig.Steps(1);
        const bool lit = Joined(rig.Frame()).contains('G');
        // Lit for a whole 500 ms phase and dark for the next.
        QCOMPARE(lit, (step / 20) % 2 == 1);
    }
}

void TestBoardAnimation::showTextRestarts()
{
    TRig rig(24);
    rig.sim->ShowText(Bytes({16, 1, 'A', 'B', 'C'}));
    rig.Steps(50); // one blink tick at 500 ms, one at 1000 ms
    QVERIFY(!rig.board.Blink());
    rig.sim->ShowText(Bytes({16, 2, 'X', 'Y'}));
    QCOMPARE(rig.board.ColPhase(), 1);
    QCOMPARE(rig.board.WinText(), QByteArray("FtXYXYX"));
    QCOMPARE(rig.board.NextChar(), 2);
    rig.Steps(1);
    QVERIFY(Joined(rig.Frame()).contains('G'));
    QVERIFY(!Joined(rig.Frame()).contains('R'));
    // Blinking goes on in its phase: the next tick is at 1500 ms, before step 60.
    rig.Steps(8);
    QVERIFY(!rig.board.Blink());
    rig.Steps(1);
    QCOMPARE(rig.sim->Now(), 1500);
    QVERIFY(rig.board.Blink());
}

void TestBoardAnimation::resetDuringPause()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    QVERIFY(rig.board.Paused());
    rig.sim->Reset();
    QVERIFY(!rig.board.PauseTimer()->isActive());
    QVERIFY(!rig.board.StepTimer()->Enabled());
    QVERIFY(rig.board.Text().isEmpty());
    QVERIFY(!Joined(rig.Frame()).contains('R'));
    QVERIFY(!rig.sim->Step());

    rig.sim->ShowText(HelloWorld);
    QVERIFY(!rig.board.Paused());
    rig.Steps(1);
    QCOMPARE(rig.board.ColPhase(), 2);
}

void TestBoardAnimation::textWithoutCellsStaysIdle_data()
{
    QTest::addColumn<QByteArray>("board");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one switch") << Bytes({16, 1});
    QTest::newRow("switches only") << Bytes({16, 1, 16, 6, 16, 15});
    QTest::newRow("a lone switch code") << Bytes({16});
}

void TestBoardAnimation::textWithoutCellsStaysIdle()
{
    QFETCH(QByteArray, board);
    TRig rig(30);
    rig.sim->ShowText(Bytes({16, 3, 'A', 'B'}));
    rig.Steps(3);
    QVERIFY(Joined(rig.Frame()).contains('Y'));

    rig.sim->ShowText(board);
    QVERIFY(!rig.board.StepTimer()->Enabled());
    QVERIFY(rig.board.Text().isEmpty());
    QVERIFY(!Joined(rig.Frame()).contains('Y'));
    QCOMPARE(Joined(rig.Frame()).count('.'), 30 * 8);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!rig.sim->Step());

    // A later text with cells runs.
    rig.sim->ShowText(Bytes({16, 2, 'A'}));
    QVERIFY(rig.board.StepTimer()->Enabled());
    rig.Steps(1);
    QVERIFY(Joined(rig.Frame()).contains('G'));
}

void TestBoardAnimation::attributeZeroShowsSteadyRed()
{
    TRig rig(12);
    rig.sim->ShowText(Bytes({16, 3, 0xFF, 0xFF}));
    rig.Steps(2);
    QVERIFY(Joined(rig.Frame()).contains('Y'));
    // No switch: the blocks are steady red and no yellow dot of the last
    // frame stays behind.
    rig.sim->ShowText(Bytes({0xFF}));
    rig.board.FStopped = true;
    for (int step = 1; step <= 45; ++step) {
        rig.Steps(1);
        const QByteArray frame = Joined(rig.Frame());
        QCOMPARE(frame.count('Y'), 0);
        QCOMPARE(frame.count('R'), 2 * 5 * 7); // two whole blocks, through both blink phases
    }
}

void TestBoardAnimation::zeroSecondPauseEndsAtOnce()
{
    TRig rig(30);
    rig.sim->ShowText(Bytes({16, 1, 'H', 'E', 'L', 'L', 'O', 17, 0, 'W', 'O', 'R', 'L', 'D'}));
    rig.Steps(42);
    QCOMPARE(rig.board.WinText().left(3), QByteArray("  W"));
    QCOMPARE(rig.board.ColPhase(), 1);
    QVERIFY(!rig.board.Paused());
    QVERIFY(!rig.board.PauseTimer()->isActive());
    rig.Steps(1);
    QCOMPARE(rig.board.ColPhase(), 2);
}

void TestBoardAnimation::rowsBelowEighthStayDark()
{
    TRig rig(12, 10);
    rig.sim->ShowText(Bytes({16, 2, 0xB2})); // a pattern that lights row 8
    for (int step = 1; step <= 12; ++step) {
        rig.Steps(1);
        const QList<QByteArray> frame = rig.Frame();
        QCOMPARE(frame.size(), 10);
        QVERIFY(frame[7].contains('G'));
        QCOMPARE(frame[8], QByteArray(12, '.'));
        QCOMPARE(frame[9], QByteArray(12, '.'));
    }
}

void TestBoardAnimation::columnsPastWindowStayDark_data()
{
    QTest::addColumn<int>("columns");
    for (int columns : {24, 25, 26, 27, 28, 29, 7, 8})
        QTest::newRow(qPrintable(QString("%1 columns").arg(columns))) << columns;
}

void TestBoardAnimation::columnsPastWindowStayDark()
{
    QFETCH(int, columns);
    // One solid block repeated: glyph columns 1..5 lit in rows 1..7.
    TRig rig(columns);
    rig.sim->ShowText(Bytes({16, 1, 0xFF}));
    const int windowCells = columns / 6 + 1;
    for (int step = 1; step <= 12; ++step) {
        const int phase = rig.board.ColPhase();
        rig.Steps(1);
        const QList<QByteArray> frame = rig.Frame();
        for (int c = 1; c <= columns; ++c) {
            const int v = (c - 1) + (phase - 1);
            const bool onBoard = v / 6 < windowCells;
            const char expected = onBoard && v % 6 != 0 ? 'R' : '.';
            for (int r = 0; r < 7; ++r)
                QVERIFY2(frame[r][c - 1] == expected,
                         qPrintable(QString("step %1 column %2 row %3").arg(step).arg(c).arg(r + 1)));
        }
    }
}

void TestBoardAnimation::realTimersStayQuietInSimulation()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    QVERIFY(rig.board.PauseTimer()->isActive());
    const QByteArray window = rig.board.WinText();
    const int phase = rig.board.ColPhase();
    const bool blink = rig.board.Blink();
    QTest::qWait(700); // a blink interval and many step intervals of real time
    QCOMPARE(rig.board.WinText(), window);
    QCOMPARE(rig.board.ColPhase(), phase);
    QCOMPARE(rig.board.Blink(), blink);
    QCOMPARE(rig.sim->Steps(), 42);
}

QTEST_MAIN(TestBoardAnimation)
#include "tst_BoardAnimation.moc"
