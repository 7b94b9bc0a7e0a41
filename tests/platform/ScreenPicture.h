#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>

// The whole screen as the display server shows it: under Wayland a picture
// that weston-screenshooter takes (the compositor must run with --debug), or
// where the compositor shows its screen in a window of an X server
// (LUMO_COMPOSITOR_X_DISPLAY, see scripts/with-compositor.sh), that X
// server's screen as ImageMagick's import takes it; elsewhere a grab of the
// root window. Null where it cannot be had.
inline QImage ScreenPicture()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    const QString xDisplay = qEnvironmentVariable("LUMO_COMPOSITOR_X_DISPLAY");
    if (xDisplay.isEmpty())
        shooter.start(QStringLiteral("weston-screenshooter"), {});
    else
        shooter.start(QStringLiteral("import"), {QStringLiteral("-display"), xDisplay, QStringLiteral("-window"),
                                                 QStringLiteral("root"), QStringLiteral("screen.png")});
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
