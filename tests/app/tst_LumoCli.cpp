#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "editor/Encoder.h"
#include "platform/CodePage1251.h"
#include "platform/RichEdit.h"

#include <gif_lib.h>

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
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

    // Saves the runs as a document in the temporary folder.
    QString Document(const QString &runs, const QString &name = QStringLiteral("line.rtf")) const
    {
        const QString path = FTemp->filePath(name);
        TRichEdit edit;
        Type(edit, runs);
        edit.Lines.SaveToFile(path);
        return path;
    }

    struct Frames
    {
        QList<QImage> Images;
        QByteArray Text; // as --text prints them
    };

    // The frames the editor's board shows for the document, made in this process.
    static Frames Expected(const QString &path, int columns, int dot, int steps)
    {
        TRichEdit opened;
        opened.Lines.LoadFromFile(path);
        const QByteArray board = WinToDos(AttrTxtToStr(opened));
        QWidget owner;
        TBoard lumo(&owner);
        lumo.SetColumns(std::uint16_t(columns));
        lumo.SetRows(8);
        lumo.SetDotSize(dot);
        Frames frames;
        TBoardSimulator sim(lumo);
        sim.ShowText(board);
        for (int k = 1; k <= steps; ++k) {
            sim.Step();
            frames.Images.append(sim.Frame());
            frames.Text += sim.FrameText().join('\n') + "\n\n";
        }
        return frames;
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
        QCOMPARE(QString::fromUtf8(r.Err), QString::fromUtf8(message).replace(QStringLiteral("%1"), path));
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

    void rendersTextFrames_data()
    {
        QTest::addColumn<QString>("runs"); // empty: a plain-text file "HI"
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("steps");
        // 60 steps take 1.5 s: three blink ticks.
        QTest::newRow("red HI, flashing green ab") << QStringLiteral("HI/0000ff/0 | ab/00ff00/4") << 126 << 60;
        QTest::newRow("scroll down and up on 30 columns")
            << QStringLiteral("b/00ffff/8 | c/0000ff/12 | d/00ff00/0") << 30 << 60;
        QTest::newRow("1 s pause on 12 columns") << QStringLiteral("AB/0000ff/0 | ¶1/00ff00/0 | CD/00ff00/0") << 12
                                                 << 130;
        QTest::newRow("plain text") << QString() << 126 << 20;
        QTest::newRow("13 columns, not a multiple of 6") << QStringLiteral("XYZ/00ffff/0") << 13 << 20;
    }

    void rendersTextFrames()
    {
        QFETCH(QString, runs);
        QFETCH(int, columns);
        QFETCH(int, steps);
        QString path;
        if (runs.isEmpty()) {
            path = FTemp->filePath(QStringLiteral("line.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("HI");
        } else {
            path = Document(runs);
        }
        const Frames expected = Expected(path, columns, 3, steps);
        QCOMPARE(expected.Text.count("\n\n"), steps);

        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QString::number(columns),
                              QStringLiteral("--steps"), QString::number(steps), QStringLiteral("--text")});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, expected.Text);
    }

    void rendersGoldenFrames()
    {
        // H in the font: columns 0x80 0xF7 0xF7 0xF7 0x80 0xFF, a 0 bit lit,
        // bit 0 the top row. Frame 1 shows the whole first H; frame 2 is one
        // dot column on, with glyph column 0 of the next H at the right edge.
        const QString path = Document(QStringLiteral("H/0000ff/0"));
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("6"),
                              QStringLiteral("--steps"), QStringLiteral("2"), QStringLiteral("--text")});
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, QByteArray("R...R.\n"
                                   "R...R.\n"
                                   "R...R.\n"
                                   "RRRRR.\n"
                                   "R...R.\n"
                                   "R...R.\n"
                                   "R...R.\n"
                                   "......\n"
                                   "\n"
                                   "...R.R\n"
                                   "...R.R\n"
                                   "...R.R\n"
                                   "RRRR.R\n"
                                   "...R.R\n"
                                   "...R.R\n"
                                   "...R.R\n"
                                   "......\n"
                                   "\n"));
    }

    void rendersPngFrames()
    {
        const QString path = Document(QStringLiteral("Go/00ff00/0 | !/00ffff/4"));
        const Frames expected = Expected(path, 24, 4, 30);
        // The folder and its parent do not exist yet.
        const QString dir = FTemp->filePath(QStringLiteral("frames/run"));
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("24"),
                              QStringLiteral("--dot"), QStringLiteral("4"), QStringLiteral("--steps"),
                              QStringLiteral("30"), QStringLiteral("--png"), dir});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, QByteArray());
        const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(files.size(), 30);
        for (int k = 1; k <= 30; ++k) {
            QCOMPARE(files[k - 1], QStringLiteral("frame-%1.png").arg(k, 5, 10, QLatin1Char('0')));
            QImage image(QDir(dir).filePath(files[k - 1]));
            QCOMPARE(image.size(), QSize(96, 32));
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected.Images[k - 1]);
        }
    }

    void rendersGif()
    {
        const QString path = Document(QStringLiteral("HI/0000ff/0 | ab/00ff00/4 | c/0000ff/12"));
        const int steps = 45;
        const Frames expected = Expected(path, 24, 3, steps);
        const QString gif = FTemp->filePath(QStringLiteral("board.gif"));
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("24"),
                              QStringLiteral("--steps"), QString::number(steps), QStringLiteral("--gif"), gif});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        // Nothing but the picture is left in the folder.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::Files), QStringList({QStringLiteral("board.gif"),
                                                                           QStringLiteral("line.rtf")}));
        QFile file(gif);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(6), QByteArray("GIF89a"));
        file.close();

        // The stream as giflib reads it: frames, delays, the loop.
        int error = 0;
        GifFileType *read = DGifOpenFileName(QFile::encodeName(gif).constData(), &error);
        QVERIFY(read);
        const auto close = qScopeGuard([&] { DGifCloseFile(read, &error); });
        QCOMPARE(DGifSlurp(read), GIF_OK);
        QCOMPARE(read->SWidth, 72);
        QCOMPARE(read->SHeight, 24);
        QCOMPARE(read->ImageCount, steps);
        int elapsed = 0;
        for (int k = 1; k <= steps; ++k) {
            GraphicsControlBlock control;
            QCOMPARE(DGifSavedExtensionToGCB(read, k - 1, &control), GIF_OK);
            elapsed += control.DelayTime;
            // 2 and 3 hundredths in turn: frame k ends at k * 25 ms, rounded down.
            QCOMPARE(elapsed * 10, k * 25 / 10 * 10);
        }
        bool loops = false;
        const SavedImage &first = read->SavedImages[0];
        for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i)
            if (first.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE
                && QByteArray(reinterpret_cast<const char *>(first.ExtensionBlocks[i].Bytes),
                              first.ExtensionBlocks[i].ByteCount)
                       == "NETSCAPE2.0") {
                const ExtensionBlock &loop = first.ExtensionBlocks[i + 1];
                loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
            }
        QVERIFY2(loops, "loops for ever");

        // The pictures, composed by Qt's reader where it has one.
        if (!QImageReader::supportedImageFormats().contains("gif"))
            return;
        QImageReader reader(gif);
        QCOMPARE(reader.imageCount(), steps);
        for (int k = 1; k <= steps; ++k) {
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(frame.convertToFormat(QImage::Format_RGB32), expected.Images[k - 1]);
        }
    }

    void renderUsage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QByteArray>("out");
        const QString text = QStringLiteral("--text");
        const QString columns = QStringLiteral("--columns");
        const QString dot = QStringLiteral("--dot");
        const QString steps = QStringLiteral("--steps");
        const QString gif = QStringLiteral("--gif");
        const QString png = QStringLiteral("--png");
        QTest::newRow("smallest board, no steps") << QStringList{columns, QStringLiteral("1"), dot,
                                                                 QStringLiteral("1"), steps, QStringLiteral("0"), text}
                                                  << 0 << QByteArray();
        QTest::newRow("largest board, one step, discarded")
            << QStringList{columns, QStringLiteral("1000"), dot, QStringLiteral("50"), steps, QStringLiteral("1")} << 0
            << QByteArray();
        QTest::newRow("options before the file") << QStringList{QStringLiteral("@first"), steps, QStringLiteral("1"),
                                                                  text}
                                                  << 0 << QByteArray("R...R.R...R.");
        QTest::newRow("no file") << QStringList{text, QStringLiteral("@nofile")} << 2 << QByteArray();
        QTest::newRow("two files") << QStringList{QStringLiteral("b.rtf")} << 2 << QByteArray();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fps"), QStringLiteral("40")} << 2
                                        << QByteArray();
        QTest::newRow("columns without a number") << QStringList{columns} << 2 << QByteArray();
        QTest::newRow("columns 0") << QStringList{columns, QStringLiteral("0")} << 2 << QByteArray();
        QTest::newRow("columns 1001") << QStringList{columns, QStringLiteral("1001")} << 2 << QByteArray();
        QTest::newRow("columns not decimal") << QStringList{columns, QStringLiteral("0x10")} << 2 << QByteArray();
        QTest::newRow("columns with a sign") << QStringList{columns, QStringLiteral("+12")} << 2 << QByteArray();
        QTest::newRow("columns twice") << QStringList{columns, QStringLiteral("12"), columns, QStringLiteral("12")}
                                       << 2 << QByteArray();
        QTest::newRow("dot 0") << QStringList{dot, QStringLiteral("0")} << 2 << QByteArray();
        QTest::newRow("dot 51") << QStringList{dot, QStringLiteral("51")} << 2 << QByteArray();
        QTest::newRow("negative steps") << QStringList{steps, QStringLiteral("-1")} << 2 << QByteArray();
        QTest::newRow("steps 100000") << QStringList{steps, QStringLiteral("100000")} << 2 << QByteArray();
        QTest::newRow("huge steps") << QStringList{steps, QStringLiteral("99999999999")} << 2 << QByteArray();
        QTest::newRow("text and gif") << QStringList{text, gif, QStringLiteral("x.gif")} << 2 << QByteArray();
        QTest::newRow("png twice") << QStringList{png, QStringLiteral("a"), png, QStringLiteral("b")} << 2
                                   << QByteArray();
        QTest::newRow("png without folder") << QStringList{png} << 2 << QByteArray();
        QTest::newRow("gif with an empty name") << QStringList{gif, QString()} << 2 << QByteArray();
    }

    void renderUsage()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exit);
        QFETCH(QByteArray, out);
        const QString path = Document(QStringLiteral("H/0000ff/0"));
        QStringList args{QStringLiteral("render")};
        // "@first" puts the file before the options, "@nofile" leaves it out.
        if (options.removeAll(QStringLiteral("@first")))
            args << path << options;
        else if (options.removeAll(QStringLiteral("@nofile")))
            args << options;
        else
            args << options << path;
        const Result r = Run(args);
        QCOMPARE(r.Exit, exit);
        QVERIFY2(r.Out.startsWith(out), r.Out.constData());
        if (exit == 2) {
            QCOMPARE(r.Out, QByteArray());
            QVERIFY(r.Err.startsWith("Usage: lumo-cli encode FILE"));
            QVERIFY(r.Err.contains("lumo-cli render FILE"));
        } else {
            QCOMPARE(r.Err, QByteArray());
        }
        // Usage errors write nothing.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("line.rtf")});
    }

    void renderErrors_data()
    {
        QTest::addColumn<QStringList>("output"); // "%1" is the temporary folder
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("png folder under a file") << QStringList{QStringLiteral("--png"), QStringLiteral("%1/file/frames")}
                                                 << QByteArray("Cannot create directory %1/file/frames.\n");
        QTest::newRow("png folder is a file") << QStringList{QStringLiteral("--png"), QStringLiteral("%1/file")}
                                              << QByteArray("Cannot create directory %1/file.\n");
        QTest::newRow("frame name taken by a folder")
            << QStringList{QStringLiteral("--png"), QStringLiteral("%1/taken")}
            << QByteArray("Cannot create file %1/taken/frame-00001.png: Filename refers to a directory.\n");
        QTest::newRow("gif under a file") << QStringList{QStringLiteral("--gif"), QStringLiteral("%1/file/a.gif")}
                                          << QByteArray("Cannot create file %1/file/a.gif: Not a directory.\n");
        QTest::newRow("missing document") << QStringList{QStringLiteral("@missing"), QStringLiteral("--text")}
                                          << QByteArray("Cannot open file %1/missing.rtf.\n");
    }

    void renderErrors()
    {
        QFETCH(QStringList, output);
        QFETCH(QByteArray, message);
        QString path = Document(QStringLiteral("H/0000ff/0"));
        if (output.removeAll(QStringLiteral("@missing")))
            path = FTemp->filePath(QStringLiteral("missing.rtf"));
        QFile plain(FTemp->filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(FTemp->path()).mkpath(QStringLiteral("taken/frame-00001.png")));
        const QStringList before = QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (QString &a : output)
            a.replace(QStringLiteral("%1"), FTemp->path());

        const Result r = Run(QStringList{QStringLiteral("render"), path, QStringLiteral("--steps"),
                                         QStringLiteral("3")}
                             + output);
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.Err), QString::fromUtf8(message).replace(QStringLiteral("%1"), FTemp->path()));
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(QDir(FTemp->filePath(QStringLiteral("taken"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("frame-00001.png")});
    }

private:
    std::unique_ptr<QTemporaryDir> FTemp;
};

QTEST_MAIN(TestLumoCli)
#include "tst_LumoCli.moc"
