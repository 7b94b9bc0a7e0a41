#pragma once

#include <QByteArray>
#include <QString>

// A document of about 5 MB holding one line of about 1.3 million characters
// in runs of six: three Cyrillic letters written as \'hh and three Latin
// ones. Every run changes the colour, every fourth the mode.
QByteArray ShortRunsDocument(int runs = 216667);

// Writes the document to path; false when it cannot be written.
bool WriteShortRunsDocument(const QString &path, int runs = 216667);
