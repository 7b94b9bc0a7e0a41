#pragma once

#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "platform/surface/ImageSurface.h"
#include "tests/platform/ScreenPicture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstring>

// A board of 24 x 8 dots of 3 pixels in a window of its own, never shown.
struct TSmallBoard
{
    TSmallBoard()
    {
        Board.SetColumns(24);
        Board.SetRows(8);
        Board.SetDotSize(3);
    }
    QWidget Owner;
    TBoard Board{&Owner};
};

// What the board's surface shows on the screen, in the picture's format.
inline QImage SurfaceShows(const TBoard &board)
{
    const TImageSurface *surface = board.Surface();
    if (!surface || !surface->screen())
        return QImage();
    return surface->screen()->grabWindow(surface->winId()).toImage().convertToFormat(board.Image().format());
}

// Boards shown while it exists use surfaces whatever the platform.
struct TSurfacesWanted
{
    TSurfacesWanted() { qputenv("LUMO_IMAGE_SURFACE", "1"); }
    ~TSurfacesWanted() { qunsetenv("LUMO_IMAGE_SURFACE"); }
    TSurfacesWanted(const TSurfacesWanted &) = delete;
    TSurfacesWanted &operator=(const TSurfacesWanted &) = delete;
};

// The main window's board, 126 x 8 dots of 3 pixels, in a window of its own
// that Show shows, with surfaces wanted.
struct TShownBoard
{
    TShownBoard()
    {
        Board->SetColumns(126);
        Board->SetRows(8);
        Board->SetDotSize(3);
        Window.resize(600, 100);
    }
    bool Show()
    {
        Window.show();
        return QTest::qWaitForWindowExposed(&Window);
    }
    TSurfacesWanted Surfaces;
    QWidget Window;
    TBoard *Board = new TBoard(&Window);
};

// A board's text on a simulated clock: a simulator of the board's size runs
// the model, and each step is shown on Board as the board shows its own
// (Paint, then the step's frame). The board's own model and timers stay idle.
struct TBoardOnClock
{
    explicit TBoardOnClock(TBoard &Shown)
        : Board(Shown), Sim(Shown.Model().Columns(), Shown.Model().Rows(), Shown.DotSize(), Shown.PixelRatio())
    {
    }
    bool Step()
    {
        if (!Sim.Step())
            return false;
        Board.Paint();
        Board.ShowDots(Sim.Dots());
        return true;
    }
    TBoard &Board;
    TBoardSimulator Sim;
};

// Runs Steps steps; after each, once control is back in the event loop, the
// surface must show the board's picture. Returns the first step where it
// does not, or 0.
inline int FirstStepNotShown(TBoardOnClock &Clock, int Steps)
{
    for (int step = 1; step <= Steps; ++step) {
        Clock.Step();
        QCoreApplication::processEvents();
        if (SurfaceShows(Clock.Board) != Clock.Board.Image())
            return step;
    }
    return 0;
}

// What a picture of dots of DotSize pixels shows, read back against LED
// pictures made afresh at the picture's ratio: one line per row of dots,
// '.' off, 'R' 'G' 'Y' lit, '?' a square that is none of them.
inline QList<QByteArray> DotsShown(const QImage &Picture, int Columns, int Rows, int DotSize)
{
    const int ratio = std::max(1, qRound(Picture.devicePixelRatio()));
    const int size = DotSize * ratio;
    QImage off, red, green, yellow;
    MakeDotImage(off, DotSize, clGray, ratio);
    MakeDotImage(red, DotSize, clRed, ratio);
    MakeDotImage(green, DotSize, clLime, ratio);
    MakeDotImage(yellow, DotSize, clYellow, ratio);
    const struct {
        const QImage *dot;
        char letter;
    } dots[] = {{&off, '.'}, {&red, 'R'}, {&green, 'G'}, {&yellow, 'Y'}};
    const QImage image = Picture.convertToFormat(QImage::Format_RGB32);
    QList<QByteArray> lines;
    for (int r = 0; r < Rows; ++r) {
        QByteArray line(Columns, '?');
        for (int c = 0; c < Columns && size > 0; ++c)
            for (const auto &d : dots)
                if ((c + 1) * size <= image.width() && (r + 1) * size <= image.height()
                    && image.copy(c * size, r * size, size, size) == d.dot->convertToFormat(QImage::Format_RGB32)) {
                    line[c] = d.letter;
                    break;
                }
        lines.append(line);
    }
    return lines;
}

inline QList<QByteArray> DotsShown(const TBoard &Board)
{
    return DotsShown(Board.Image(), Board.Model().Columns(), Board.Model().Rows(), Board.DotSize());
}

