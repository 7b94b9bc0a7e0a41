#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "tests/board/SmallBoard.h"
#include "platform/RxTimer.h"
#ifdef LUMO_TEST_WAYLAND
#include "tests/platform/WaylandGlobals.h"
#endif

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Every dot of the board's picture shows OffDot.
bool AllDotsOff(const TBoard &board)
{
    const QList<QByteArray> lines = DotsShown(board);
    for (const QByteArray &line : lines)
        if (line.count('.') != line.size())
            return false;
    return true;
}

// A dot picture as text, one line per row of device pixels: '.' black,
// 'R' full red, '+' a smoothed edge between them, '?' anything else.
QList<QByteArray> RedPicture(const QImage &picture)
{
    QList<QByteArray> lines;
    for (int y = 0; y < picture.height(); ++y) {
        QByteArray line;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
            line += p == 0 ? '.' : p == 0xFF0000 ? 'R' : (qGreen(p) == 0 && qBlue(p) == 0) ? '+' : '?';
        }
        lines.append(line);
    }
    return lines;
}

// A 126 x 8 board of 3-pixel dots in a window of its own, shown.
struct TScreenBoard
{
    QWidget window;
    TBoard *board = new TBoard(&window);
    TScreenBoard()
    {
        window.resize(600, 100);
        board->SetColumns(126);
        board->SetRows(8);
        board->SetDotSize(3);
        window.show();
    }
};

} // namespace

class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void setterOrderOfTheMainWindow();
    void dotPictures_data();
    void dotPictures();
    void dotPixelsAtRatioOne_data();
    void dotPixelsAtRatioOne();
    void pixelRatioTwo();
    void setterWithCurrentValueDoesNotPaint_data();
    void setterWithCurrentValueDoesNotPaint();
    void emptyBoardPaintsNothing_data();
    void emptyBoardPaintsNothing();
    void setColumnsStopsAnimation();
    void setRowsAndDotSizeKeepAnimation_data();
    void setRowsAndDotSizeKeepAnimation();
    void resetOnIdleBoardIsHarmless();
    void repaintShowsPicture();
    void surfaceShowsPictureAsItChanges_data();
    void surfaceShowsPictureAsItChanges();
    void surfaceFollowsTheBoardsSize();
    void surfaceShownByTheRunningLoop();
    void screenShowsEveryStep();
    void screenShowsTheRunningBoard();
    void rowMask_data();
    void rowMask();
    void destroyedWhileRunning();
    void boardsOfDifferentDotSizes();
    void framesStayWhenAnotherBoardIsMade_data();
    void framesStayWhenAnotherBoardIsMade();
};

namespace {

// The four shared dot pictures are Size pixels, each in its colour.
void CheckSharedDots(int Size)
{
    const struct {
        const QImage *dot;
        TColor color;
    } made[] = {{&OffDot, clGray}, {&RedDot, clRed}, {&GreenDot, clLime}, {&YellowDot, clYellow}};
    for (const auto &m : made) {
        QImage expected;
        MakeDotImage(expected, Size, m.color);
        QCOMPARE(*m.dot, expected);
    }
}

} // namespace

// Runs before every test function, whichever are chosen: the pictures as the
// process starts with them, before any board has made its own.
void TestBoard::initTestCase()
{
    CheckSharedDots(5);
}

void TestBoard::construction()
{
    // Whatever the boards before it left: a new board draws with pictures of
    // its own 5 pixels, and the shared ones are those.
    {
        QWidget other;
        TBoard before(&other);
        before.SetDotSize(3);
    }
    QWidget owner;
    TBoard board(&owner);
    CheckSharedDots(5);
    QImage off;
    MakeDotImage(off, 5, clGray);
    QCOMPARE(board.Image().copy(495, 45, 5, 5), off);
    QCOMPARE(board.parentWidget(), &owner);
    QCOMPARE(board.size(), QSize(500, 50));
    QCOMPARE(board.Image().size(), QSize(500, 50));
    QCOMPARE(board.Model().Columns(), 100);
    QCOMPARE(board.Model().Rows(), 10);
    QCOMPARE(board.DotSize(), 5);
    QVERIFY(AllDotsOff(board));
    QVERIFY(!board.StepTimer()->Enabled());
    QVERIFY(!board.PauseTimer()->isActive());
    QVERIFY(!board.BlinkTimer()->isActive());
    QCOMPARE(board.StepTimer()->Interval(), 25);
    QCOMPARE(board.BlinkTimer()->interval(), 500);
    QCOMPARE(board.Model().Speed(), 40);
    QCOMPARE(board.Model().UpRow(), 10);
    QCOMPARE(board.Model().DownRow(), 1);
    QVERIFY(!board.Model().Blink());
    QVERIFY(!board.Model().Paused());
    QVERIFY(!board.FStopped);
    QVERIFY(board.Model().Text().isEmpty());
}

void TestBoard::setterOrderOfTheMainWindow()
{
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(126);
    board.SetRows(8);
    board.SetDotSize(3);
    QCOMPARE(board.size(), QSize(378, 24));
    QCOMPARE(board.Image().size(), QSize(378, 24));
    for (const QImage *dot : {&OffDot, &RedDot, &GreenDot, &YellowDot})
        QCOMPARE(dot->size(), QSize(3, 3));
    QVERIFY(AllDotsOff(board));
}

void TestBoard::dotPictures_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");
    // L = size div 5 and R = size - size div 5 + 1 bound the disc.
    QTest::newRow("3 px, disc clipped at right and bottom") << 3 << QPoint(1, 1) << QPoint(0, 0);
    QTest::newRow("5 px") << 5 << QPoint(2, 2) << QPoint(0, 0);
    QTest::newRow("10 px") << 10 << QPoint(5, 5) << QPoint(1, 5);
}

void TestBoard::dotPictures()
{
    QFETCH(int, size);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);
    const struct {
        TColor color;
        QRgb rgb;
    } leds[] = {{clGray, 0x808080}, {clRed, 0xFF0000}, {clLime, 0x00FF00}, {clYellow, 0xFFFF00}};
    for (const auto &led : leds) {
        QImage dot;
        MakeDotImage(dot, size, led.color);
        QCOMPARE(dot.size(), QSize(size, size));
        QCOMPARE(dot.pixel(inside) & 0xFFFFFF, led.rgb);
        QCOMPARE(dot.pixel(outside) & 0xFFFFFF, QRgb(0));
        QCOMPARE(dot.pixel(size - 1, 0) & 0xFFFFFF, QRgb(0)); // a corner is background
    }
}

void TestBoard::dotPixelsAtRatioOne_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArrayList>("pixels");
    // The pictures every screen of ratio 1 shows, pixel for pixel.
    QTest::newRow("3 px") << 3 << QByteArrayList{"...", ".RR", ".RR"};
    QTest::newRow("5 px") << 5 << QByteArrayList{".....", ".....", "..RR.", "..RR.", "....."};
    QTest::newRow("10 px") << 10
                           << QByteArrayList{"..........", "..........", "..........", "....RRR...",
                                             "...RRRRR..", "...RRRRR..", "...RRRRR..", "....RRR...",
                                             "..........", ".........."};
}

void TestBoard::dotPixelsAtRatioOne()
{
    QFETCH(int, size);
    QFETCH(QByteArrayList, pixels);
    QImage dot;
    MakeDotImage(dot, size, clRed);
    QCOMPARE(dot.devicePixelRatio(), 1.0);
    QCOMPARE(RedPicture(dot), pixels);
    MakeDotImage(dot, size, clRed, 1);
    QCOMPARE(RedPicture(dot), pixels);
}

void TestBoard::pixelRatioTwo()
{
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(24);
    board.SetRows(8);
    board.SetDotSize(3);
    QImage classic;
    MakeDotImage(classic, 3, clRed);
    QCOMPARE(board.PixelRatio(), 1);

    QSignalSpy painted(&board, &TBoard::Painted);
    board.SetPixelRatio(2);
    QCOMPARE(painted.count(), 1);
    // The control keeps its size; its picture and the dot pictures have two
    // device pixels for each of its pixels.
    QCOMPARE(board.size(), QSize(72, 24));
    QCOMPARE(board.Image().size(), QSize(144, 48));
    QCOMPARE(board.Image().devicePixelRatio(), 2.0);
    for (const QImage *dot : {&OffDot, &RedDot, &GreenDot, &YellowDot}) {
        QCOMPARE(dot->size(), QSize(6, 6));
        QCOMPARE(dot->devicePixelRatio(), 2.0);
    }
    QVERIFY(AllDotsOff(board));
    // Drawn anew at 6 pixels, not the 3-pixel picture blown up: the lit
    // 2 x 2 square of the classic picture becomes a round disc over the same
    // place, full red in the middle, smoothed at the edge, darkest at the
    // corners, black around.
    QVERIFY(RedDot != classic.scaled(6, 6));
    QCOMPARE(RedPicture(RedDot), QByteArrayList({"......", "......", "..++++", "..+RR+", "..+RR+", "..++++"}));
    auto red = [](int x, int y) { return qRed(RedDot.pixel(x, y)); };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(red(2 + i, 2 + j), red(5 - i, 2 + j));
            QCOMPARE(red(2 + i, 2 + j), red(2 + j, 2 + i));
        }
    QVERIFY(red(2, 2) < red(2, 3));
    QVERIFY(red(2, 3) < red(3, 3));

    // Lit dots at ratio 2, and back at ratio 1 the classic pictures.
    {
        TBoardOnClock clock(board);
        clock.Sim.ShowText("\x10\x01" "AB");
        clock.Step();
        const QList<QByteArray> frame = DotsShown(board);
        QCOMPARE(frame.size(), 8);
        QVERIFY(frame.join().contains('R'));
        QVERIFY(!frame.join().contains('?'));
    }
    board.SetPixelRatio(1);
    QCOMPARE(RedDot, classic);
    QCOMPARE(board.Image().size(), QSize(72, 24));
    QCOMPARE(board.Image().devicePixelRatio(), 1.0);
    QVERIFY(AllDotsOff(board));
    // Ratios below 1 count as 1; a ratio is a whole number of device pixels.
    board.SetPixelRatio(0);
    QCOMPARE(board.PixelRatio(), 1);
    QCOMPARE(TBoard::PixelRatioFor(1.0), 1);
    QCOMPARE(TBoard::PixelRatioFor(1.25), 1);
    QCOMPARE(TBoard::PixelRatioFor(1.5), 2);
    QCOMPARE(TBoard::PixelRatioFor(2.0), 2);
    QCOMPARE(TBoard::PixelRatioFor(3.0), 3);
}

void TestBoard::setterWithCurrentValueDoesNotPaint_data()
{
    QTest::addColumn<std::function<void(TBoard &)>>("setter");
    QTest::addColumn<int>("paints");
    QTest::newRow("SetColumns same") << std::function<void(TBoard &)>([](TBoard &b) { b.SetColumns(126); }) << 0;
    QTest::newRow("SetRows same") << std::function<void(TBoard &)>([](TBoard &b) { b.SetRows(8); }) << 0;
    QTest::newRow("SetDotSize same") << std::function<void(TBoard &)>([](TBoard &b) { b.SetDotSize(3); }) << 0;
    QTest::newRow("SetColumns other") << std::function<void(TBoard &)>([](TBoard &b) { b.SetColumns(120); }) << 1;
    QTest::newRow("SetRows other") << std::function<void(TBoard &)>([](TBoard &b) { b.SetRows(7); }) << 1;
    QTest::newRow("SetDotSize other") << std::function<void(TBoard &)>([](TBoard &b) { b.SetDotSize(4); }) << 1;
}

void TestBoard::setterWithCurrentValueDoesNotPaint()
{
    QFETCH(std::function<void(TBoard &)>, setter);
    QFETCH(int, paints);
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(126);
    board.SetRows(8);
    board.SetDotSize(3);
    const QImage before = board.Image();
    QSignalSpy painted(&board, &TBoard::Painted);
    setter(board);
    QCOMPARE(painted.count(), paints);
    if (paints == 0)
        QCOMPARE(board.Image(), before);
}

void TestBoard::emptyBoardPaintsNothing_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("0 columns") << 0 << 8;
    QTest::newRow("0 rows") << 126 << 0;
}

void TestBoard::emptyBoardPaintsNothing()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QWidget owner;
    TBoard board(&owner);
    board.SetDotSize(3);
    board.SetRows(std::uint16_t(rows));
    board.SetColumns(std::uint16_t(columns));
    QVERIFY(board.Image().isNull());
    QCOMPARE(board.size(), QSize(columns * 3, rows * 3));
    QSignalSpy painted(&board, &TBoard::Painted);
    board.DrawBlank();
    QCOMPARE(painted.count(), 1);

    // Steps on it render nothing and read nothing out of range.
    TBoardOnClock clock(board);
    clock.Sim.ShowText("ABC");
    for (int i = 0; i < 12; ++i)
        QVERIFY(clock.Step());
    QVERIFY(board.Image().isNull());
}

void TestBoard::setColumnsStopsAnimation()
{
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(126);
    board.SetDotSize(3);
    // The board's own step, with no event loop to run its timers.
    board.ShowText("\x10\x01HELLO");
    board.StepTimerTick(nullptr);
    QSignalSpy painted(&board, &TBoard::Painted);
    board.SetColumns(120);
    QVERIFY(!board.StepTimer()->Enabled());
    QVERIFY(board.Model().Text().isEmpty());
    QVERIFY(AllDotsOff(board));
    QCOMPARE(painted.count(), 1);
    QCOMPARE(board.Model().Activity(), TBoardActivity::Blank);
}

void TestBoard::setRowsAndDotSizeKeepAnimation_data()
{
    QTest::addColumn<bool>("rows");
    QTest::newRow("SetRows") << true;
    QTest::newRow("SetDotSize") << false;
}

void TestBoard::setRowsAndDotSizeKeepAnimation()
{
    QFETCH(bool, rows);
    QWidget owner;
    TBoard board(&owner);
    board.SetColumns(126);
    board.SetRows(8);
    board.SetDotSize(3);
    // The board's own steps, with no event loop to run its timers.
    board.ShowText("\x10\x01HELLO");
    for (int i = 0; i < 3; ++i)
        board.StepTimerTick(nullptr);
    QSignalSpy painted(&board, &TBoard::Painted);
    if (rows)
        board.SetRows(7);
    else
        board.SetDotSize(4);
    QCOMPARE(painted.count(), 1);
    QVERIFY(AllDotsOff(board));
    QVERIFY(board.StepTimer()->Enabled());
    QCOMPARE(board.Model().Text(), QByteArray("HELLO"));
    QCOMPARE(board.Model().ColPhase(), 4);
    board.StepTimerTick(nullptr);
    QCOMPARE(board.Model().ColPhase(), 5);
    QVERIFY(!AllDotsOff(board));
}

void TestBoard::resetOnIdleBoardIsHarmless()
{
    QWidget owner;
    TBoard board(&owner);
    board.SetDotSize(3);
    QSignalSpy painted(&board, &TBoard::Painted);
    board.Reset();
    board.Reset();
    QCOMPARE(painted.count(), 2);
    QVERIFY(!board.StepTimer()->Enabled());
    QVERIFY(!board.PauseTimer()->isActive());
    QVERIFY(AllDotsOff(board));
}

void TestBoard::repaintShowsPicture()
{
    TSmallBoard small;
    TBoard &board = small.Board;
    TBoardOnClock clock(board);
    clock.Sim.ShowText("\x10\x03" "AB");
    clock.Step();
    // What the system asks to repaint is the picture as it stands.
    const QImage shown = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, board.Image());
    QVERIFY(!AllDotsOff(board));
}

void TestBoard::surfaceShowsPictureAsItChanges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stopped");
    // Moving text of every colour, with flashing and scrolling cells, a
    // pause and a held board, where the effects change dots in place.
    const QByteArray effects = QByteArray("\x10\x01" "Lumo " "\x10\x06" "FLASH " "\x10\x0B" "UP "
                                          "\x10\x0F" "DOWN " "\x10\x03" "YELLOW ")
                               + "\x11\x01" + "\x10\x02" "B";
    QTest::newRow("moving") << effects << false;
    QTest::newRow("held") << effects << true;
}

void TestBoard::surfaceShowsPictureAsItChanges()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, stopped);
    TShownBoard shown;
    TBoard &board = *shown.Board;
    QVERIFY(!board.Surface());
    QVERIFY(shown.Show());
    QVERIFY(board.Surface());
    QTRY_COMPARE(SurfaceShows(board), board.Image());

    TBoardOnClock clock(board);
    clock.Sim.ShowText(text);
    clock.Sim.Model().FStopped = stopped;
    // Long enough for blinks, the pause, and cells entering at the right.
    QCOMPARE(FirstStepNotShown(clock, 160), 0);
    QVERIFY(!AllDotsOff(board));
}

void TestBoard::surfaceFollowsTheBoardsSize()
{
    TShownBoard shown;
    TBoard &board = *shown.Board;
    QVERIFY(shown.Show());
    TBoardOnClock clock(board);
    clock.Sim.ShowText("\x10\x03" "GROWS");
    clock.Step();
    board.SetDotSize(4);
    QVERIFY(AllDotsOff(board));
    clock.Step();
    QCoreApplication::processEvents();
    QCOMPARE(board.Surface()->Holder()->geometry(), board.rect());
    QCOMPARE(board.Image().size(), QSize(504, 32));
    // The step after drew every dot anew, with pictures of 4 pixels.
    const QList<QByteArray> dots = DotsShown(board);
    QVERIFY(dots.join().contains('Y'));
    QVERIFY(!dots.join().contains('?'));
    QTRY_COMPARE(SurfaceShows(board), board.Image());
}

void TestBoard::surfaceShownByTheRunningLoop()
{
    // With the real step timer and the application's own loop, not a test
    // driving it: each step is shown without asking the loop for more.
    TShownBoard shown;
    TBoard &board = *shown.Board;
    QVERIFY(shown.Show());
    QVERIFY(board.Surface());
    QSignalSpy painted(&board, &TBoard::Painted);
    // Five steps, however long a busy machine takes for them; the fifth stops
    // the board's step timer, so that no later step is still waiting to be shown.
    constexpr int Steps = 5;
    TRxTimer *stepTimer = board.findChild<TRxTimer *>();
    QVERIFY(stepTimer);
    QVERIFY(stepTimer == board.StepTimer());
    connect(&board, &TBoard::Painted, this, [&] {
        if (painted.count() == Steps)
            stepTimer->SetEnabled(false);
    });
    board.ShowText("\x10\x01" "RUNNING " "\x10\x06" "LOOP");
    // The loop is left from a pass after the one that saw the fifth step, as
    // the program's loop would go on; the long bound only ends a hung timer.
    QEventLoop loop;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (seen)
            loop.quit();
        seen = painted.count() >= Steps;
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(painted.count(), Steps);
    QCOMPARE(SurfaceShows(board), board.Image());
    QVERIFY(!AllDotsOff(board));
}

// The board as the platform shows it by default (in a Wayland compositor
// the window's own picture, in an X server the surface): what the display
// server puts on the screen is the board's picture, step by step.
void TestBoard::screenShowsEveryStep()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display server");
    TScreenBoard screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    TBoard *board = screen.board;
    TBoardOnClock clock(*board);
    clock.Sim.ShowText(QByteArray("\x10\x01" "Lumo " "\x10\x06" "FLASH " "\x10\x0B" "UP " "\x10\x0F" "DOWN "
                            "\x10\x03" "YELLOW"));
    // Across a blink tick, so that flashing and scrolling cells change too.
    for (int step = 1; step <= 24; ++step) {
        clock.Step();
        QTRY_VERIFY2_WITH_TIMEOUT(ShowsPicture(ScreenPicture(), board->Image()),
                                  qPrintable(QStringLiteral("step %1").arg(step)), 5000);
    }
    QVERIFY(!AllDotsOff(*board));
}

void TestBoard::screenShowsTheRunningBoard()
{
    // With the real step timer and the application's own loop: once the
    // board is held still, the screen shows its last picture.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display server");
    TScreenBoard screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    TBoard *board = screen.board;
    // Forty steps, however long they take on a busy machine.
    int steps = 0;
    QEventLoop loop;
    connect(board, &TBoard::Painted, &loop, [&] {
        if (++steps == 40)
            loop.quit();
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    board->ShowText("\x10\x01" "RUNNING " "\x10\x06" "LOOP");
    loop.exec();
    QCOMPARE(steps, 40);
    // With buffers of its own in a Wayland compositor, most steps only move
    // to a picture the board foretold (a blink tick every 20 steps cannot be
    // foretold); none where the compositor scales by fractions under a Qt
    // that leaves the window's viewport alone (Debian 12's kwin).
#ifdef LUMO_TEST_WAYLAND
    const bool moves = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) || !CompositorScalesByFractions();
#else
    const bool moves = true;
#endif
    if (const TImageSurface *surface = board->Surface(); surface && surface->BuffersAttached() > 0)
        QVERIFY2(moves ? surface->PicturesMoved() > 0 : surface->PicturesMoved() == 0,
                 qPrintable(QStringLiteral("%1 buffers, %2 moves")
                                .arg(surface->BuffersAttached())
                                .arg(surface->PicturesMoved())));
    board->findChild<TRxTimer *>()->SetEnabled(false); // held still
    QTRY_VERIFY_WITH_TIMEOUT(ShowsPicture(ScreenPicture(), board->Image()), 5000);
    QVERIFY(!AllDotsOff(*board));
}

void TestBoard::rowMask_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<quint32>("mask");
    QTest::newRow("row 1") << 0 << quint32(1);
    QTest::newRow("row 2") << 1 << quint32(2);
    QTest::newRow("row 8") << 7 << quint32(128);
    QTest::newRow("row 9, beyond the font") << 8 << quint32(256);
    QTest::newRow("row 32") << 31 << quint32(0x80000000u);
    QTest::newRow("row 33, doubled out of 32 bits") << 32 << quint32(0);
}

void TestBoard::rowMask()
{
    QFETCH(int, n);
    QFETCH(quint32, mask);
    QCOMPARE(TBoard::RowMask(std::uint8_t(n)), mask);
}

void TestBoard::destroyedWhileRunning()
{
    // With the real timers: destruction stops them first, so nothing can
    // tick into a board that is gone, and no thread of the board's is left.
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const auto before = threads();
    auto *owner = new QWidget;
    QPointer<TBoard> board = new TBoard(owner);
    board->SetColumns(60);
    board->SetRows(8);
    board->SetDotSize(3);
    QSignalSpy painted(board.data(), &TBoard::Painted);
    board->ShowText("\x10\x01HELLO");
    QTRY_VERIFY_WITH_TIMEOUT(painted.count() >= 3, 5000);
    delete owner;
    QVERIFY(board.isNull());
    QCOMPARE(threads(), before);
}

// Two boards with dot sizes of their own: each draws every dot with pictures
// of its own size, whichever set its size last.
void TestBoard::boardsOfDifferentDotSizes()
{
    QWidget owner;
    TBoard small(&owner);
    small.SetColumns(12);
    small.SetRows(8);
    small.SetDotSize(3);
    TBoard large(&owner);
    large.SetColumns(12);
    large.SetRows(8);
    large.SetDotSize(5);

    for (TBoard *board : {&small, &large}) {
        TBoardOnClock clock(*board);
        clock.Sim.ShowText("\x10\x02HH");
        clock.Step();
        const int size = board->DotSize();
        QImage green;
        QImage off;
        MakeDotImage(green, size, clLime);
        MakeDotImage(off, size, clGray);
        int lit = 0;
        for (int row = 0; row < board->Model().Rows(); ++row)
            for (int col = 0; col < board->Model().Columns(); ++col) {
                const QImage dot = board->Image().copy(col * size, row * size, size, size);
                QVERIFY2(dot == green || dot == off, qPrintable(QStringLiteral("dot %1,%2 of size %3").arg(col).arg(row).arg(size)));
                lit += dot == green;
            }
        QVERIFY(lit > 0);
    }
}

void TestBoard::framesStayWhenAnotherBoardIsMade_data()
{
    QTest::addColumn<int>("dotSize");
    QTest::addColumn<int>("ratio");
    QTest::newRow("another dot size") << 5 << 1;
    QTest::newRow("another pixel ratio") << 3 << 2;
    QTest::newRow("another dot size and ratio") << 4 << 2;
}

// The frames of a board, as the simulator and the command line make them,
// and the picture a board shows, stay what they are while another board
// with dots of another size or ratio re-makes the shared dot pictures.
void TestBoard::framesStayWhenAnotherBoardIsMade()
{
    QFETCH(int, dotSize);
    QFETCH(int, ratio);
    const QByteArray text = "\x10\x01" "Lumo " "\x10\x06" "FLASH " "\x10\x0B" "UP " "\x10\x0F" "DOWN";
    constexpr int Steps = 40;
    constexpr int OtherAt = 10;

    QList<QList<QByteArray>> texts;
    QList<QImage> pictures;
    {
        TBoardSimulator alone(126, 8, 3);
        alone.ShowText(text);
        for (int step = 1; step <= Steps; ++step) {
            alone.Step();
            texts.append(alone.FrameText());
            pictures.append(alone.Frame());
        }
    }

    QWidget owner;
    TBoard shown(&owner);
    shown.SetColumns(126);
    shown.SetRows(8);
    shown.SetDotSize(3);
    TBoardOnClock clock(shown);
    clock.Sim.ShowText(text);
    std::unique_ptr<TBoard> other;
    for (int step = 1; step <= Steps; ++step) {
        if (step == OtherAt) {
            other = std::make_unique<TBoard>(&owner);
            other->SetDotSize(dotSize);
            other->SetPixelRatio(ratio);
            QCOMPARE(OffDot.width(), dotSize * ratio);
        }
        clock.Step();
        const QByteArray where = "step " + QByteArray::number(step);
        QVERIFY2(clock.Sim.FrameText() == texts[step - 1], where.constData());
        QVERIFY2(clock.Sim.Frame() == pictures[step - 1], where.constData());
        QVERIFY2(DotsShown(shown) == texts[step - 1], where.constData());
    }
    QVERIFY(texts.last().join().contains('R'));
}

QTEST_MAIN(TestBoard)
#include "tst_Board.moc"
