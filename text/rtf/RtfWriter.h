#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a document as RTF that the Windows rich-text control and word
// processors read back with the same characters, colours and styles: code
// page 1251 (\ansicpg1251, fonts with \fcharset204), a colour table of the
// colours in use, and per run \f, \fs, \cf, \b, \i, \ul and \strike. A run
// without a colour of its own is written in the automatic colour (\cf0).
class RtfWriter
{
public:
    static QByteArray Write(const QTextDocument &document);
};
