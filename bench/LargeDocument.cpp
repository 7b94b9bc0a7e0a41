#include "LargeDocument.h"

#include <QFile>

QByteArray ShortRunsDocument(int runs)
{
    QByteArray b = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}"
                   "\\pard\\f0\\fs30 ";
    static const char *const modes[] = {"\\ulnone\\strike0 ", "\\ul\\strike0 ", "\\ulnone\\strike ", "\\ul\\strike "};
    static const char *const words[] = {"\\'cf\\'f0\\'e8abc", "\\'e2\\'e5\\'f2xyz", "\\'ec\\'e8\\'f0run"};
    b.reserve(qsizetype(runs) * 30 + 256);
    for (int i = 0; i < runs; ++i) {
        b += "\\cf";
        b += char('1' + i % 3);
        // The mode changes at every fourth run, the colour at every run.
        b += i % 4 == 0 ? modes[(i / 4) % 4] : " ";
        b += words[i % 3];
    }
    b += "\\par}";
    return b;
}

bool WriteShortRunsDocument(const QString &path, int runs)
{
    const QByteArray doc = ShortRunsDocument(runs);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(doc) == doc.size();
}
