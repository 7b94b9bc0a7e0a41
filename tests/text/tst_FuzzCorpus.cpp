// Every input the fuzzers kept, replayed through the RTF reader with the
// fuzz target's own checks, in the normal and in the sanitizer build.
#include "fuzz/RtfReaderChecks.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TFuzzCorpusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ReaderHoldsOnEveryKeptInput_data()
    {
        QTest::addColumn<QString>("file");
        const QDir source(qEnvironmentVariable("LUMO_SOURCE_DIR"));
        int found = 0;
        for (const char *corpus : {"fuzz/corpus", "fuzz/corpus-whole-path"}) {
            const QDir dir(source.filePath(QLatin1String(corpus)));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(QLatin1String(corpus) + u'/' + name)) << dir.filePath(name);
                ++found;
            }
        }
        // The reader's corpus is part of the tree; finding none means a wrong path.
        QVERIFY2(found >= 1000, qPrintable(source.path()));
    }

    void ReaderHoldsOnEveryKeptInput()
    {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(RtfReaderHolds(std::string_view(bytes.constData(), size_t(bytes.size()))));
    }
};

QTEST_GUILESS_MAIN(TFuzzCorpusTest)
#include "tst_FuzzCorpus.moc"
