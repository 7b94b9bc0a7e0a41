#pragma once

#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "platform/controls/ImageSurface.h"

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

// The whole screen as the display server shows it: under Wayland a picture
// that weston-screenshooter takes (the compositor must run with --debug),
// elsewhere a grab of the root window. Null where it cannot be had.
inline QImage ScreenPicture()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitStatus() != QProcess::NormalExit || shooter.exitCode() != 0)
        return QImage();
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    return shots.size() == 1 ? QImage(folder.filePath(shots.first())).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Whether Screen shows Picture, pixel for pixel, somewhere.
inline bool ShowsPicture(const QImage &Screen, const QImage &Picture)
{
    const QImage needle = Picture.convertToFormat(QImage::Format_RGB32);
    const int w = needle.width();
    const int h = needle.height();
    if (Screen.isNull() || needle.isNull() || Screen.width() < w || Screen.height() < h)
        return false;
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y + h <= Screen.height(); ++y)
        for (int x = 0; x + w <= Screen.width(); ++x) {
            int row = 0;
            while (row < h
                   && std::memcmp(Screen.constScanLine(y + row) + x * 4, needle.constScanLine(row), rowBytes) == 0)
                ++row;
            if (row == h)
                return true;
        }
    return false;
}
