// Tells which of the frames that `lumo-cli render --png` wrote a screenshot
// shows, pixel for pixel, anywhere on it: the check that a running window
// (under Wine, say) draws the board exactly as the simulated board.
//   lumo_find_frames SCREEN.png FRAMES_DIR
// Prints the frame's file name, or "none" and exits with 1.
#include "tests/platform/ScreenPicture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "Usage: lumo_find_frames SCREEN.png FRAMES_DIR\n");
        return 2;
    }
    const QImage screen = QImage(args[1]).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(args[1]));
        return 2;
    }
    const QDir frames(args[2]);
    for (const QString &name : frames.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (ShowsPicture(screen, QImage(frames.filePath(name)))) {
            std::printf("%s\n", qPrintable(name));
            return 0;
        }
    }
    std::printf("none\n");
    return 1;
}
