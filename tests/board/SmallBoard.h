#pragma once

#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "platform/controls/ImageSurface.h"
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

// Runs Steps steps; after each, once control is back in the event loop, the
// surface must show the board's picture. Returns the first step where it
// does not, or 0.
inline int FirstStepNotShown(TBoardSimulator &Sim, int Steps)
{
    for (int step = 1; step <= Steps; ++step) {
        Sim.Step();
        QCoreApplication::processEvents();
        if (SurfaceShows(Sim.Board()) != Sim.Board().Image())
            return step;
    }
    return 0;
}

