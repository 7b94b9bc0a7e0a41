// Shows the 126 x 8 board of the main window with coloured text on it and
// saves what the screen shows into the file given as the argument. Run under
// a real X server with QT_SCALE_FACTOR=2 (scripts/screenshots.sh) to see the
// dots on a high-density screen.

#include "board/Board.h"
#include "board/BoardSimulator.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Бегущая строка"));
    window.setStyleSheet(QStringLiteral("background: #C0DCC0"));
    auto *board = new TBoard(&window);
    board->SetColumns(126);
    board->SetRows(8);
    board->SetDotSize(3);
    board->move(8, 8);
    window.resize(board->width() + 16, board->height() + 16);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        std::fprintf(stderr, "the window was not exposed\n");

    // Red, green and yellow text two steps after it was loaded.
    TBoardSimulator sim(board->Model().Columns(), board->Model().Rows(), board->DotSize(), board->PixelRatio());
    sim.ShowText(QByteArray("\x10\x01" "Lumo " "\x10\x02" "AB12 " "\x10\x03" "YELLOW"));
    for (int step = 0; step < 2; ++step) {
        sim.Step();
        board->Paint();
        board->ShowDots(sim.Dots());
    }
    QTest::qWait(300);

    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("board.png");
    const QPixmap shot = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? window.screen()->grabWindow(window.winId())
                             : window.grab();
    const bool ok = shot.save(file);
    std::printf("%s %s: device pixel ratio %g, dot pictures %d x %d pixels\n", ok ? "saved" : "could not save",
                qPrintable(file), window.windowHandle()->devicePixelRatio(), RedDot.width(), RedDot.height());
    return ok ? 0 : 1;
}
