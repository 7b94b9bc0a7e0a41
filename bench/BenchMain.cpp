// The main of the benchmarks of the program: a Qt application (offscreen
// unless a platform is named) and a folder for the files they write.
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PreferSocketImageTransfer(); // as the program does
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = &folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
