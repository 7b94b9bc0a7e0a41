#pragma once

#include <QString>

// The path of a file named name in a folder that lasts as long as the run,
// for the documents that benchmarks write.
QString BenchFile(const QString &name);
