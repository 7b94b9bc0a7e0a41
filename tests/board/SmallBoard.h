#pragma once

#include "board/Board.h"
#include "platform/controls/ImageSurface.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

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
