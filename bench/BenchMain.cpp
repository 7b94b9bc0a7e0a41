// The main of the benchmarks of the program: a Qt application and a folder
// for the files they write. They run offscreen, whatever QT_QPA_PLATFORM the
// shell passes on (it is meant for the desktop's programs, and over SSH or in
// cron its display is often missing); Qt's own -platform NAME on the command
// line runs them on another platform, as scripts/run-benchmarks.sh does in
// Xvfb. The platform is printed with the machine's details above the results.
#include "BenchMain.h"

#include "platform/Application.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir *Folder = nullptr;
}

QString BenchFile(const QString &name)
{
    return Folder->filePath(name);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PreferSocketImageTransfer(); // as the program does
    QApplication app(argc, argv);
    benchmark::AddCustomContext("qt_platform", QGuiApplication::platformName().toStdString());
    QTemporaryDir folder;
    Folder = &folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
