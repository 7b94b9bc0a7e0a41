#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "tests/board/SmallBoard.h"

#include <QApplication>
#include <QTest>

// The board on a screen of device pixel ratio 2 (Qt scale factor 2).
class TestBoardHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void screenIsOfRatioTwo() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void shownBoardDrawsAtTheScreensRatio()
    {
        QWidget window;
        auto *board = new TBoard(&window);
        board->SetColumns(126);
        board->SetRows(8);
        board->SetDotSize(3);
        QCOMPARE(board->PixelRatio(), 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(board->PixelRatio(), 2);
        QCOMPARE(board->size(), QSize(378, 24));
        QCOMPARE(board->Image().size(), QSize(756, 48));
        for (const QImage *dot : {&OffDot, &RedDot, &GreenDot, &YellowDot})
            QCOMPARE(dot->size(), QSize(6, 6));

        TBoardOnClock clock(*board);
        clock.Sim.ShowText("\x10\x01" "HELLO");
        clock.Step();
        QVERIFY(DotsShown(*board).join().contains('R'));
        // What the screen shows is the picture, one device pixel for each of
        // its pixels: no blown-up 3-pixel squares.
        const QImage shown = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(756, 48));
        QCOMPARE(shown, board->Image().convertToFormat(QImage::Format_RGB32));
    }

    void surfaceShowsPictureAtTheScreensRatio()
    {
        // The surface moves the picture by whole device pixels: 6 for a dot.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("only an X server grabs the window at its device pixels (tst_BoardHiDpi_x11)");
        TShownBoard shown;
        QVERIFY(shown.Show());
        TBoardOnClock clock(*shown.Board);
        clock.Sim.ShowText("\x10\x01" "HELLO " "\x10\x0A" "UP");
        QCOMPARE(FirstStepNotShown(clock, 40), 0);
        QCOMPARE(SurfaceShows(*shown.Board).size(), QSize(756, 48));
    }

    void boardNeverShownStaysAtRatioOne()
    {
        // As the command line renders frames: the screen does not change them.
        TSmallBoard small;
        TBoard &board = small.Board;
        TBoardOnClock clock(board);
        clock.Sim.ShowText("\x10\x02" "AB");
        clock.Step();
        QCOMPARE(board.PixelRatio(), 1);
        QCOMPARE(board.Image().size(), QSize(72, 24));
        QCOMPARE(clock.Sim.Frame().size(), QSize(72, 24));
        QCOMPARE(RedDot.size(), QSize(3, 3));
        QVERIFY(DotsShown(board).join().contains('G'));
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestBoardHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BoardHiDpi.moc"
