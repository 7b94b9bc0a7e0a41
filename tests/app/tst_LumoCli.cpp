#include "editor/Encoder.h"
#include "platform/CodePage1251.h"
#include "platform/RichEdit.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// lumo-cli run as users and scripts run it: a separate process, no display.
class TestLumoCli : public QObject
{
    Q_OBJECT

private:
    struct Result
    {
        int Exit = -1;
        QByteArray Out;
        QByteArray Err;
    };

    static Result Run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Headless on its own: no display and no platform chosen for it.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMO_CLI), args);
        Result r;
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.Exit = p.exitCode();
        r.Out = p.readAllStandardOutput();
        r.Err = p.readAllStandardError();
        return r;
    }

    // Types "text/colour/style" runs into the field.
    static void Type(TRichEdit &edit, const QString &runs)
    {
        for (const QString &run : runs.split(QStringLiteral(" | "))) {
            const QStringList parts = run.split(u'/');
            edit.SelAttributes.SetColor(TColor(parts[1].toUInt(nullptr, 16)));
            edit.SelAttributes.SetStyle(TFontStyles::fromInt(parts[2].toInt()));
            edit.SetSelText(CodePage1251::Encode(parts[0]));
        }
    }

private Q_SLOTS:
    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }

    void encodesSavedFile_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("red and green") << QStringLiteral("A/0000ff/0 | B/00ff00/0") << QByteArray("10 01 41 10 02 42");
        QTest::newRow("flash, scroll down, scroll up")
            << QStringLiteral("a/00ff00/4 | b/00ffff/8 | c/0000ff/12") << QByteArray("10 06 61 10 0F 62 10 09 63");
        QTest::newRow("Cyrillic") << QStringLiteral("Привет/0000ff/0") << QByteArray("10 01 8F E0 A8 A2 A5 E2");
        QTest::newRow("pause") << QStringLiteral("A/0000ff/0 | ¶5/00ff00/0") << QByteArray("10 01 41 10 02 11 05");
        QTest::newRow("bold is no mode") << QStringLiteral("A/0000ff/1 | B/0000ff/0") << QByteArray("41 10 01 42");
    }

    void encodesSavedFile()
    {
        QFETCH(QString, runs);
        QFETCH(QByteArray, hex);
        const QString path = FTemp->filePath(QStringLiteral("line.rtf"));
        {
            TRichEdit edit;
            Type(edit, runs);
            edit.Lines.SaveToFile(path);
        }
        // What the editor would show for the same file.
        TRichEdit opened;
        opened.Lines.LoadFromFile(path);
        const QByteArray board = WinToDos(AttrTxtToStr(opened));
        QCOMPARE(board.toHex(' ').toUpper(), hex);

        const Result r = Run({QStringLiteral("encode"), path});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, hex + '\n');

        const Result rawRun = Run({QStringLiteral("encode"), path, QStringLiteral("--raw")});
        QCOMPARE(rawRun.Exit, 0);
        QCOMPARE(rawRun.Out, board);
    }

    void reportsErrors_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file") << QByteArray() << QByteArray("Cannot open file %1.\n");
        QTest::newRow("pause without digit")
            << QByteArray("{\\rtf1 a\\'b6x}") << QByteArray("'x' is not a valid integer value.\n");
        QTest::newRow("two markers") << QByteArray("{\\rtf1 \\'b6\\'b6 5}")
                                     << QByteArray("'\xC2\xB6' is not a valid integer value.\n");
    }

    void reportsErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, message);
        const QString path = FTemp->filePath(QStringLiteral("doc.rtf"));
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const Result r = Run({QStringLiteral("encode"), path});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.Err), QString::fromUtf8(message).arg(path));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QByteArray("lumo-cli 1.0.1.1\n");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("Usage: lumo-cli");
        QTest::newRow("no arguments") << QStringList() << 2 << QByteArray();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("show"), QStringLiteral("x")} << 2
                                         << QByteArray();
        QTest::newRow("encode without file") << QStringList{QStringLiteral("encode")} << 2 << QByteArray();
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("encode"), QStringLiteral("--hex")} << 2 << QByteArray();
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QByteArray, out);
        const Result r = Run(args);
        QCOMPARE(r.Exit, exit);
        QVERIFY2(r.Out.startsWith(out), r.Out.constData());
        if (exit == 2)
            QVERIFY(r.Err.startsWith("Usage: lumo-cli encode FILE"));
        else
            QCOMPARE(r.Err, QByteArray());
    }

private:
    std::unique_ptr<QTemporaryDir> FTemp;
};

QTEST_MAIN(TestLumoCli)
#include "tst_LumoCli.moc"
