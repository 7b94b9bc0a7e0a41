#include "board/Board.h"
#include "tests/board/BoardBytes.h"
#include "board/BoardSimulator.h"
#include "board/core/Matrix6x8.h"
#include "platform/RxTimer.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A board as the main window makes it, on a simulated clock.
struct TRig {
    explicit TRig(int columns, int rows = 8)
        : sim(std::make_unique<TBoardSimulator>(std::uint16_t(columns), std::uint16_t(rows), 3))
    {
    }
    QList<QByteArray> Frame() const { return sim->FrameText(); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            QVERIFY(sim->Step());
    }
    TBoardModel &Model() { return sim->Model(); }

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
    QCOMPARE(rig.Model().Text(), text);
    QCOMPARE(rig.Model().Attr(), attr);
    QCOMPARE(rig.Model().ColPhase(), 1);
    QVERIFY(rig.sim->StepTimerEnabled());
    QVERIFY(rig.sim->BlinkTimerActive());
}

void TestBoardAnimation::windowOfShortText()
{
    // A text shorter than the window repeats with no gap.
    TRig rig(24);
    rig.sim->ShowText(Bytes({16, 1, 'A', 'B'}));
    QCOMPARE(rig.Model().WinText(), QByteArray("FtABABA"));
    QCOMPARE(rig.Model().WinAttr(), Bytes({'F', 'a', 1, 1, 1, 1, 1}));
    QCOMPARE(rig.Model().NextChar(), 2);
}

void TestBoardAnimation::firstStepPaintsPreviousPicture()
{
    // The board's own steps, with no event loop to run its timers.
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(12);
    board.SetRows(8);
    board.SetDotSize(3);
    board.ShowText(Bytes({16, 2, 'I'}));
    const QImage blank = board.Image();
    QImage shownAtStep;
    QObject::connect(&board, &TBoard::Painted, &board, [&] { shownAtStep = board.Image(); });
    board.StepTimerTick(nullptr);
    QCOMPARE(shownAtStep, blank); // step 1 paints what was there
    const QImage first = board.Image();
    QVERIFY(first != blank);
    board.StepTimerTick(nullptr);
    QCOMPARE(shownAtStep, first); // the first frame reaches the screen at step 2
}

void TestBoardAnimation::helloWorldPause()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(41);
    QVERIFY(!rig.Model().Paused());
    rig.Steps(1);
    QCOMPARE(rig.Model().WinText(), QByteArray("  WORLDH"));
    QCOMPARE(rig.Model().WinAttr().left(2), Bytes({17, 5}));
    QCOMPARE(rig.Model().ColPhase(), 1);
    QVERIFY(rig.Model().Paused());
    QCOMPARE(rig.sim->PauseTimerInterval(), 5000);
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
        QVERIFY(rig.Model().Paused());
    }
    QCOMPARE(rig.sim->Now(), 241 * 25);
    rig.Steps(1);
    QVERIFY(!rig.Model().Paused());
    QVERIFY(!rig.sim->PauseTimerActive());
    QCOMPARE(rig.Model().ColPhase(), 2);
    QCOMPARE(rig.Frame(), standing); // step 242 rendered before it moved
    rig.Steps(1);
    QVERIFY(rig.Frame() != standing);
}

void TestBoardAnimation::haltKeepsEffects()
{
    TRig rig(24);
    rig.sim->ShowText(Bytes({16, 5, 'A', 'B', 16, 9, 'C'})); // flash and scroll up
    rig.Steps(9);
    rig.Model().FStopped = true;
    rig.Steps(1); // the step that halts still renders the last moving frame
    const int phase = rig.Model().ColPhase();
    const QByteArray window = rig.Model().WinText();
    QSet<QByteArray> frames;
    for (int i = 0; i < 60; ++i) {
        rig.Steps(1);
        QCOMPARE(rig.Model().ColPhase(), phase);
        QCOMPARE(rig.Model().WinText(), window);
        frames.insert(Joined(rig.Frame()));
    }
    QVERIFY2(frames.size() > 2, "flash and scrolling go on while halted");
    rig.Model().FStopped = false;
    rig.Steps(1);
    QCOMPARE(rig.Model().ColPhase(), phase + 1);
}

void TestBoardAnimation::haltedOnPauseCell()
{
    // Halted with the pause cell at position 1: each pause that ends starts
    // again; after the release the text moves once the pause in progress ends.
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    rig.Model().FStopped = true;
    rig.sim->Run(5000); // the first pause ends...
    rig.Steps(1);       // ...and the next step starts another one
    QVERIFY(rig.Model().Paused());
    QVERIFY(rig.sim->PauseTimerActive());
    rig.Model().FStopped = false;
    rig.Steps(10);
    QCOMPARE(rig.Model().ColPhase(), 1);
    rig.sim->Run(5000);
    QVERIFY(!rig.Model().Paused());
    rig.Steps(1);
    QCOMPARE(rig.Model().ColPhase(), 2);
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
    QCOMPARE(rig.Model().Blink(), blink);
    QCOMPARE(LitRows(rig.Frame()), rows);
}

void TestBoardAnimation::flashPhases()
{
    TRig rig(12);
    rig.sim->ShowText(Bytes({16, 6, 0xFF})); // flashing green block
    rig.Model().FStopped = true;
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
    QVERIFY(!rig.Model().Blink());
    rig.sim->ShowText(Bytes({16, 2, 'X', 'Y'}));
    QCOMPARE(rig.Model().ColPhase(), 1);
    QCOMPARE(rig.Model().WinText(), QByteArray("FtXYXYX"));
    QCOMPARE(rig.Model().NextChar(), 2);
    rig.Steps(1);
    QVERIFY(Joined(rig.Frame()).contains('G'));
    QVERIFY(!Joined(rig.Frame()).contains('R'));
    // Blinking goes on in its phase: the next tick is at 1500 ms, before step 60.
    rig.Steps(8);
    QVERIFY(!rig.Model().Blink());
    rig.Steps(1);
    QCOMPARE(rig.sim->Now(), 1500);
    QVERIFY(rig.Model().Blink());
}

void TestBoardAnimation::resetDuringPause()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    QVERIFY(rig.Model().Paused());
    rig.sim->Reset();
    QVERIFY(!rig.sim->PauseTimerActive());
    QVERIFY(!rig.sim->StepTimerEnabled());
    QVERIFY(rig.Model().Text().isEmpty());
    QVERIFY(!Joined(rig.Frame()).contains('R'));
    QVERIFY(!rig.sim->Step());

    rig.sim->ShowText(HelloWorld);
    QVERIFY(!rig.Model().Paused());
    rig.Steps(1);
    QCOMPARE(rig.Model().ColPhase(), 2);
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
    QVERIFY(!rig.sim->StepTimerEnabled());
    QVERIFY(rig.Model().Text().isEmpty());
    QVERIFY(!Joined(rig.Frame()).contains('Y'));
    QCOMPARE(Joined(rig.Frame()).count('.'), 30 * 8);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!rig.sim->Step());

    // A later text with cells runs.
    rig.sim->ShowText(Bytes({16, 2, 'A'}));
    QVERIFY(rig.sim->StepTimerEnabled());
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
    rig.Model().FStopped = true;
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
    QCOMPARE(rig.Model().WinText().left(3), QByteArray("  W"));
    QCOMPARE(rig.Model().ColPhase(), 1);
    QVERIFY(!rig.Model().Paused());
    QVERIFY(!rig.sim->PauseTimerActive());
    rig.Steps(1);
    QCOMPARE(rig.Model().ColPhase(), 2);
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
    // Rows 1 to 7 of the frames of steps 1 to 6, at phases 1 to 6; the
    // block repeats every 6 columns, so steps 7 to 12 show them again. The
    // window holds columns / 6 + 1 cells: past them the board stays dark.
    QTest::addColumn<QByteArrayList>("frames");
    QTest::newRow("24 columns") << 24
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR",
                   "RRRRR.RRRRR.RRRRR.RRRRR.",
                   "RRRR.RRRRR.RRRRR.RRRRR.R",
                   "RRR.RRRRR.RRRRR.RRRRR.RR",
                   "RR.RRRRR.RRRRR.RRRRR.RRR",
                   "R.RRRRR.RRRRR.RRRRR.RRRR"};
    QTest::newRow("25 columns") << 25
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR.",
                   "RRRRR.RRRRR.RRRRR.RRRRR.R",
                   "RRRR.RRRRR.RRRRR.RRRRR.RR",
                   "RRR.RRRRR.RRRRR.RRRRR.RRR",
                   "RR.RRRRR.RRRRR.RRRRR.RRRR",
                   "R.RRRRR.RRRRR.RRRRR.RRRRR"};
    QTest::newRow("26 columns") << 26
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR.R",
                   "RRRRR.RRRRR.RRRRR.RRRRR.RR",
                   "RRRR.RRRRR.RRRRR.RRRRR.RRR",
                   "RRR.RRRRR.RRRRR.RRRRR.RRRR",
                   "RR.RRRRR.RRRRR.RRRRR.RRRRR",
                   "R.RRRRR.RRRRR.RRRRR.RRRRR."};
    QTest::newRow("27 columns") << 27
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR.RR",
                   "RRRRR.RRRRR.RRRRR.RRRRR.RRR",
                   "RRRR.RRRRR.RRRRR.RRRRR.RRRR",
                   "RRR.RRRRR.RRRRR.RRRRR.RRRRR",
                   "RR.RRRRR.RRRRR.RRRRR.RRRRR.",
                   "R.RRRRR.RRRRR.RRRRR.RRRRR.."};
    QTest::newRow("28 columns") << 28
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR.RRR",
                   "RRRRR.RRRRR.RRRRR.RRRRR.RRRR",
                   "RRRR.RRRRR.RRRRR.RRRRR.RRRRR",
                   "RRR.RRRRR.RRRRR.RRRRR.RRRRR.",
                   "RR.RRRRR.RRRRR.RRRRR.RRRRR..",
                   "R.RRRRR.RRRRR.RRRRR.RRRRR..."};
    QTest::newRow("29 columns") << 29
        << QByteArrayList{".RRRRR.RRRRR.RRRRR.RRRRR.RRRR",
                   "RRRRR.RRRRR.RRRRR.RRRRR.RRRRR",
                   "RRRR.RRRRR.RRRRR.RRRRR.RRRRR.",
                   "RRR.RRRRR.RRRRR.RRRRR.RRRRR..",
                   "RR.RRRRR.RRRRR.RRRRR.RRRRR...",
                   "R.RRRRR.RRRRR.RRRRR.RRRRR...."};
    QTest::newRow("7 columns") << 7
        << QByteArrayList{".RRRRR.",
                   "RRRRR.R",
                   "RRRR.RR",
                   "RRR.RRR",
                   "RR.RRRR",
                   "R.RRRRR"};
    QTest::newRow("8 columns") << 8
        << QByteArrayList{".RRRRR.R",
                   "RRRRR.RR",
                   "RRRR.RRR",
                   "RRR.RRRR",
                   "RR.RRRRR",
                   "R.RRRRR."};
}

void TestBoardAnimation::columnsPastWindowStayDark()
{
    QFETCH(int, columns);
    QFETCH(QByteArrayList, frames);
    // One solid block repeated: glyph columns 1..5 lit in rows 1..7.
    TRig rig(columns);
    rig.sim->ShowText(Bytes({16, 1, 0xFF}));
    for (int step = 1; step <= 12; ++step) {
        rig.Steps(1);
        const QList<QByteArray> frame = rig.Frame();
        const QByteArray &expected = frames[(step - 1) % 6];
        for (int r = 0; r < 7; ++r)
            QVERIFY2(frame[r] == expected, qPrintable(QString("step %1 row %2: %3").arg(step).arg(r + 1).arg(frame[r])));
        QCOMPARE(frame[7], QByteArray(columns, '.'));
    }
}

void TestBoardAnimation::realTimersStayQuietInSimulation()
{
    TRig rig(30);
    rig.sim->ShowText(HelloWorld);
    rig.Steps(42);
    QVERIFY(rig.sim->PauseTimerActive());
    const QByteArray window = rig.Model().WinText();
    const int phase = rig.Model().ColPhase();
    const bool blink = rig.Model().Blink();
    const std::int64_t now = rig.sim->Now();
    // The event loop runs until a precise timer fires that is due after a
    // blink interval (and the 5 % by which Qt may put off a coarse timer),
    // and so after many step intervals. Qt delivers due timers in the order
    // of their due times, so a real timer that the simulation had started
    // for its steps or its blink would have come first.
    QEventLoop loop;
    QTimer::singleShot(BoardRules::BlinkInterval * 21 / 20 + 1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(rig.Model().WinText(), window);
    QCOMPARE(rig.Model().ColPhase(), phase);
    QCOMPARE(rig.Model().Blink(), blink);
    QCOMPARE(rig.sim->Steps(), 42);
    QCOMPARE(rig.sim->Now(), now);
}

QTEST_MAIN(TestBoardAnimation)
#include "tst_BoardAnimation.moc"
