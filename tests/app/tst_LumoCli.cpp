/*
 * Starts lumo-cli as a separate process and compares its exit status, standard output, standard
 * error and the files it leaves with literals in the tables or with results computed in this
 * process. Documents are typed into a TRichEdit and saved to a temporary folder that init renews
 * before each row, so no row sees another's files. Run blocks until the tool ends; where this
 * process itself plays the receiver, RunServing and RunBeside keep its event loop going instead.
 * The expected board strings and frames come from the encoder and TBoardSimulator, called here on
 * the same saved file. The cases that send to a serial port or over TCP need pseudo-terminals and
 * are left out on Windows.
 */
#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "editor/Encoder.h"
#include "editor/VersionInfo.h"
#include "text/codepages/CodePage1251.h"
#include "platform/controls/RichEdit.h"
#ifndef Q_OS_WIN
// Pseudo-terminals and a raw loopback listener: the send cases are Linux-only.
#include "tests/link/BoardPeers.h"
#include "tests/link/FakeBoard.h"
#endif
#include "tests/platform/FieldDump.h"
#include "tests/platform/SystemWords.h"

#include <gif_lib.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What a program wrote as text: Windows ends its lines of text with CR LF
// (the standard error of lumo-cli; its standard output is binary).
inline QByteArray TextLines(QByteArray text)
{
#ifdef Q_OS_WIN
    text.replace("\r\n", "\n");
#endif
    return text;
}

// lumo-cli run as users and scripts run it: a separate process, no display.
class TestLumoCli : public QObject
{
    Q_OBJECT

private:
    // The default -1 is no status that a row expects, so a run that did not end normally fails the
    // comparison of Exit even if its output looks right.
    struct Result
    {
        int Exit = -1;
        QByteArray Out;
        QByteArray Err;
    };

    // Runs the tool with no display; platform, when given, is the
    // QT_QPA_PLATFORM it inherits, and outputFile where its standard output
    // goes instead of to the test. Exit stays -1 when it crashed or hung.
    static Result Run(const QStringList &args, const QByteArray &input = QByteArray(),
                      const QString &platform = QString(), const QString &outputFile = QString())
    {
        // The environment is a changed copy of this process's own, so paths and library settings
        // still reach the tool while the display variables do not.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Headless on its own: no display and no platform chosen for it.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // An empty platform means that the variable is absent, not that it is set to nothing, so
        // callers can pass QString() when they only need the parameter after it.
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The system's reasons for a failed open in English, whatever the machine's language.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        // The redirection must be set before the start. With it, readAllStandardOutput below has
        // nothing to return and Out stays empty.
        if (!outputFile.isEmpty())
            p.setStandardOutputFile(outputFile);
        p.start(QStringLiteral(LUMO_CLI), args);
        // The bytes are queued here and written while waitForFinished runs. Closing the channel
        // afterwards does not lose them: QProcess closes it once the queued data has gone out.
        if (!input.isEmpty())
            p.write(input);
        // Done for every run, with input or without: a command that reads the standard input to
        // its end would otherwise wait for more until the time limit.
        p.closeWriteChannel();
        Result r;
        // Also false when the tool could not be started. The early return leaves all of Result at
        // its defaults, and the destructor of QProcess kills a tool that is still running.
        if (!p.waitForFinished(30000))
            return r;
        // exitCode is meaningful only after a normal exit; after a crash, Exit keeps its -1 while
        // the output is still collected, so a failed comparison can show it.
        if (p.exitStatus() == QProcess::NormalExit)
            r.Exit = p.exitCode();
        r.Out = p.readAllStandardOutput();
        r.Err = TextLines(p.readAllStandardError());
        return r;
    }

    // Runs the tool while the server takes connections and reads them into
    // received, to their end: each connection's last bytes come before its
    // close, which may reach this process after the tool has ended.
    static Result RunServing(const QStringList &args, QTcpServer &server, QByteArray &received)
    {
        // taken counts the connections ever accepted and open those not yet closed. Both are
        // needed: open alone is 0 before the first connection as well as after the last.
        int taken = 0;
        int open = 0;
        // The server and its connections outlive this call; what counts here does not.
        const auto forget = qScopeGuard([&server] {
            // The lambdas below hold references to taken, open and received. A signal after the
            // return would write to variables that are gone, so the server and its sockets are cut
            // off on every way out, the early returns included.
            server.disconnect();
            // nextPendingConnection makes each socket a child of the server, which is how the
            // sockets are found here without a list of their own.
            for (QTcpSocket *s : server.findChildren<QTcpSocket *>())
                s->disconnect();
        });
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            // The loop empties the queue of waiting connections, and nextPendingConnection returns
            // null when none is left, which ends it.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++taken;
                ++open;
                // The socket is captured by value because s changes with each turn of the loop,
                // while the counters and received are captured by reference.
                QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] { received += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [&, s] {
                    // Bytes can still be unread when the close is noticed, so the rest is taken
                    // before the connection is counted as closed. In the other order the wait at
                    // the end could finish with the text cut short.
                    received += s->readAll();
                    --open;
                });
            }
        });
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        // Set up before the start, so that the end of a tool that finishes quickly is recorded.
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(QStringLiteral(LUMO_CLI), args);
        Result r;
        // The spy's wait runs the event loop, which the server needs to accept and read;
        // waitForFinished would serve only the process. A tool that cannot be started never emits
        // finished, so that case ends at the time limit with Exit at -1.
        if (!finished.wait(30000))
            return r;
        // The tool connected (it sends nothing otherwise), and its bytes are
        // all read once every connection it made has closed.
        if (!QTest::qWaitFor([&] { return taken > 0 && open == 0 && !server.hasPendingConnections(); }, 30000))
            return r;
        if (p.exitStatus() == QProcess::NormalExit)
            r.Exit = p.exitCode();
        r.Out = p.readAllStandardOutput();
        r.Err = TextLines(p.readAllStandardError());
        return r;
    }

    // Runs the tool as Run does while this process's event loop goes on,
    // so that a board of the test's own (FakeBoard.h) answers it.
    static Result RunBeside(const QStringList &args)
    {
        // There is no parameter for input and the write channel is left open, so this suits
        // commands that take their text from a file, not from "-".
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        // As in RunServing, the wait has to be one that runs the event loop: the board that must
        // answer lives in this thread, and a blocking wait would leave the tool without any
        // answer.
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(QStringLiteral(LUMO_CLI), args);
        Result r;
        if (!finished.wait(30000))
            return r;
        if (p.exitStatus() == QProcess::NormalExit)
            r.Exit = p.exitCode();
        r.Out = p.readAllStandardOutput();
        r.Err = TextLines(p.readAllStandardError());
        return r;
    }

    // Saves the runs as a document in the temporary folder.
    QString Document(const QString &runs, const QString &name = QStringLiteral("line.rtf")) const
    {
        // A second call with the same name writes to the same path, so a case that needs two
        // documents at once has to give the second a name of its own.
        const QString path = FTemp->filePath(name);
        TRichEdit edit;
        // A run is "text/colour/style", with " | " between runs. The colour is hexadecimal with
        // blue first and red last, so 0000ff is red, 00ff00 green and 00ffff yellow. The style
        // carries the display mode: 4 flashes, 8 scrolls down and 12 scrolls up.
        TypeRuns(edit, runs);
        edit.Lines.SaveToFile(path);
        return path;
    }

    // Images[0] is the frame after the first step, so frame k of the tool, counted from 1, is
    // Images[k - 1]. Text holds the same frames in the same order.
    struct Frames
    {
        QList<QImage> Images;
        QByteArray Text; // as --text prints them
    };

    // The frames the editor's board shows for the document, made in this process.
    static Frames Expected(const QString &path, int columns, int dot, int steps)
    {
        // The document is read back from the file rather than taken from the control that wrote
        // it, so that both sides start from the same saved bytes, and plain text files work too.
        TRichEdit opened;
        opened.Lines.LoadFromFile(path);
        // AttrTxtToStr turns the formatted text into a string with attribute codes, and WinToDos
        // brings its letters from code page 1251 to the board's code page 866.
        const QByteArray board = WinToDos(AttrTxtToStr(opened));
        Frames frames;
        // The board is 8 dots high and columns dots wide, and dot is the size of one dot in
        // pixels. With 24 columns and dot 4 a picture is 96 by 32 pixels; the text frames do not
        // depend on dot.
        TBoardSimulator sim(std::uint16_t(columns), 8, dot);
        sim.ShowText(board);
        for (int k = 1; k <= steps; ++k) {
            // The step comes before the picture, so the state right after ShowText is never a
            // frame, and steps 0 gives no frames at all.
            sim.Step();
            frames.Images.append(sim.Frame());
            // The first line feed ends the last row and the second makes the empty line that
            // follows each frame, the last one included.
            frames.Text += sim.FrameText().join('\n') + "\n\n";
        }
        return frames;
    }

private Q_SLOTS:
    // Qt Test calls this before each row of a table, not just once for each function. Assigning
    // the new folder destroys the old object, which deletes its folder with all that the previous
    // row left.
    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }

    void encodesSavedFile_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QByteArray>("hex");
        // Each switch is the byte 10 and a value, here 01 for red and 02 for green, followed by
        // the letters it applies to: 41 is A and 42 is B.
        QTest::newRow("red and green") << QStringLiteral("A/0000ff/0 | B/00ff00/0") << QByteArray("10 01 41 10 02 42");
        // The value is the colour plus the mode: green 2 + 4 for flashing is 06, yellow 3 + 12 for
        // scrolling down is 0F, and red 1 + 8 for scrolling up is 09. Styles 8 and 12 thus change
        // places on the way to the board.
        QTest::newRow("flash, scroll down, scroll up")
            << QStringLiteral("a/00ff00/4 | b/00ffff/8 | c/0000ff/12") << QByteArray("10 06 61 10 0F 62 10 09 63");
        // The letters arrive in code page 866: П is CF in code page 1251 and 8F here.
        QTest::newRow("Cyrillic") << QStringLiteral("Привет/0000ff/0") << QByteArray("10 01 8F E0 A8 A2 A5 E2");
        // The marker ¶ becomes the byte 11, and its digit becomes the plain number 05, not the
        // character code 35.
        QTest::newRow("pause") << QStringLiteral("A/0000ff/0 | ¶5/00ff00/0") << QByteArray("10 01 41 10 02 11 05");
        // A style of 1 writes no switch at all, so A goes out bare; the normal red B after it then
        // gets the switch 10 01, although the colour is the same.
        QTest::newRow("bold is no mode") << QStringLiteral("A/0000ff/1 | B/0000ff/0") << QByteArray("41 10 01 42");
    }

    void encodesSavedFile()
    {
        QFETCH(QString, runs);
        QFETCH(QByteArray, hex);
        const QString path = FTemp->filePath(QStringLiteral("line.rtf"));
        {
            // The writing control is gone before the file is read, so only what was saved can
            // reach the comparison.
            TRichEdit edit;
            TypeRuns(edit, runs);
            edit.Lines.SaveToFile(path);
        }
        // What the editor would show for the same file.
        TRichEdit opened;
        opened.Lines.LoadFromFile(path);
        const QByteArray board = WinToDos(AttrTxtToStr(opened));
        // The encoder in this process is checked against the literal first. If this line fails,
        // the fault lies in the encoder or the document; if only the later ones fail, it lies in
        // the tool.
        QCOMPARE(board.toHex(' ').toUpper(), hex);

        const Result r = Run({QStringLiteral("encode"), path});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        // The hexadecimal form ends with a line feed, being text for a terminal or a script.
        QCOMPARE(r.Out, hex + '\n');

        const Result rawRun = Run({QStringLiteral("encode"), path, QStringLiteral("--raw")});
        QCOMPARE(rawRun.Exit, 0);
        // The raw form is the board string alone, with no line feed: one more byte would reach the
        // board as part of the text.
        QCOMPARE(rawRun.Out, board);
    }

    void reportsErrors_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file") << QByteArray() << QByteArray("Cannot open file %1: No such file or directory.\n");
        // \'b6 is the pause marker ¶ written as an RTF escape. The character after it has to be
        // the digit of the pause, so the message names the x.
        QTest::newRow("pause without digit")
            << QByteArray("{\\rtf1 a\\'b6x}") << QByteArray("'x' is not a valid integer value.\n");
        // The second marker stands where the digit of the first should be, so it is the one named,
        // in UTF-8 as the bytes C2 B6. The 5 after it does not help.
        QTest::newRow("two markers") << QByteArray("{\\rtf1 \\'b6\\'b6 5}")
                                     << QByteArray("'\xC2\xB6' is not a valid integer value.\n");
    }

    void reportsErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, message);
        const QString path = FTemp->filePath(QStringLiteral("doc.rtf"));
        // An empty content leaves the file uncreated, which is what the row for the missing file
        // needs. In the other rows f closes at the end of this block, so the bytes are on the disk
        // before the tool starts.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const Result r = Run({QStringLiteral("encode"), path});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        // Both sides are compared as QString, so a failure prints ¶ and the path readably instead
        // of as escaped bytes.
        QCOMPARE(QString::fromUtf8(r.Err), QString::fromUtf8(message).replace(QStringLiteral("%1"), path));
    }

    // A usage error is one line naming the argument and what it allows, then a
    // hint to --help; nothing goes to the standard output.
    static void CheckUsageError(const Result &r, const QByteArray &message)
    {
        // QCOMPARE returns only from this helper when it fails. The test is marked as failed, but
        // the caller carries on after the call, so nothing there may rely on these checks having
        // passed.
        QCOMPARE(r.Exit, 2);
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.Err), QStringLiteral("lumo-cli: %1\nTry \"lumo-cli --help\" for the commands and their options.\n")
                                               .arg(QString::fromUtf8(message)));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        // Two meanings in one column: usage() picks between them by the exit status, so a row with
        // 2 must give the whole message and a row with 0 may give just the beginning.
        QTest::addColumn<QByteArray>("out"); // the start of the standard output, or the usage message
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << ("lumo-cli " + VersionInfo::FileVersion() + "\n").toUtf8();
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("Usage: lumo-cli");
        // The request for help is answered even though decode has no FILE here, which would
        // otherwise be a usage error.
        QTest::newRow("help after a command") << QStringList{QStringLiteral("decode"), QStringLiteral("--help")} << 0
                                              << QByteArray("Usage: lumo-cli");
        QTest::newRow("no arguments") << QStringList() << 2
                                      << QByteArray("no command given; the commands are encode, decode, info, render and send");
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("show"), QStringLiteral("x")} << 2
            << QByteArray("unknown command \"show\"; the commands are encode, decode, info, render and send");
        // --version stands alone, unlike --help, which is also accepted after a command.
        QTest::newRow("version with more") << QStringList{QStringLiteral("--version"), QStringLiteral("x")} << 2
                                           << QByteArray("--version takes nothing after it");
        QTest::newRow("encode without file") << QStringList{QStringLiteral("encode")} << 2
                                             << QByteArray("encode needs a FILE");
        QTest::newRow("encode, unknown option")
            << QStringList{QStringLiteral("encode"), QStringLiteral("--hex")} << 2
            << QByteArray("unknown option \"--hex\"; encode takes --raw");
        QTest::newRow("encode, two files")
            << QStringList{QStringLiteral("encode"), QStringLiteral("a.rtf"), QStringLiteral("b.rtf")} << 2
            << QByteArray("encode takes one file, but \"b.rtf\" is a second one after \"a.rtf\"");
        QTest::newRow("encode, raw twice")
            << QStringList{QStringLiteral("encode"), QStringLiteral("--raw"), QStringLiteral("a.rtf"), QStringLiteral("--raw")}
            << 2 << QByteArray("--raw is given twice; give it once");
        // --hex is known to decode and is not mistaken for the input, so the complaint is about
        // the missing FILE.
        QTest::newRow("decode without file") << QStringList{QStringLiteral("decode"), QStringLiteral("--hex")} << 2
                                             << QByteArray("decode needs a FILE, or - for the standard input");
        // "-" is the input and no option, so the fault found is -o at the end of the line with
        // nothing after it.
        QTest::newRow("decode, -o without a name")
            << QStringList{QStringLiteral("decode"), QStringLiteral("-"), QStringLiteral("-o")} << 2
            << QByteArray("-o needs a value: a file name");
        // An option after -o is refused instead of being used as a name, so a forgotten name
        // cannot create a file called --hex.
        QTest::newRow("decode, -o followed by an option")
            << QStringList{QStringLiteral("decode"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("--hex")}
            << 2 << QByteArray("-o needs a file name, not the option \"--hex\"");
        QTest::newRow("info, unknown option")
            << QStringList{QStringLiteral("info"), QStringLiteral("a.rtf"), QStringLiteral("--xml")} << 2
            << QByteArray("unknown option \"--xml\"; info takes --json, --columns");
        QTest::newRow("info, columns abc")
            << QStringList{QStringLiteral("info"), QStringLiteral("a.rtf"), QStringLiteral("--columns"), QStringLiteral("abc")}
            << 2 << QByteArray("--columns must be a whole number from 1 to 1000, not \"abc\"");
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QByteArray, out);
        const Result r = Run(args);
        if (exit == 2) {
            CheckUsageError(r, out);
        } else {
            QCOMPARE(r.Exit, exit);
            // Only the beginning is compared because the help is long and may grow. For --version
            // the expected text includes the line feed.
            QVERIFY2(r.Out.startsWith(out), r.Out.constData());
            QCOMPARE(r.Err, QByteArray());
        }
    }

    // Desktops, SSH sessions, cron and containers pass on a QT_QPA_PLATFORM
    // meant for windows, often with no display to match: the tool still works.
    void runsWhateverPlatformIsInherited_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QByteArray>("out"); // empty: the frames of the editor's board
        // "%1" stands for the document, whose path is known only once the row runs and its
        // temporary folder exists.
        const QStringList encode{QStringLiteral("encode"), QStringLiteral("%1")};
        const QStringList render{QStringLiteral("render"), QStringLiteral("%1"), QStringLiteral("--text"),
                                 QStringLiteral("--columns"), QStringLiteral("12"), QStringLiteral("--steps"),
                                 QStringLiteral("3")};
        QTest::newRow("xcb, encode") << QStringLiteral("xcb") << encode << QByteArray("10 01 41\n");
        // An empty expectation is filled in by the test from Expected, since three frames are too
        // long for a table. The encode rows can give the output itself: 10 01 for red and 41 for
        // A.
        QTest::newRow("xcb, render") << QStringLiteral("xcb") << render << QByteArray();
        QTest::newRow("wayland, encode") << QStringLiteral("wayland") << encode << QByteArray("10 01 41\n");
        QTest::newRow("wayland, render") << QStringLiteral("wayland") << render << QByteArray();
        QTest::newRow("xcb or wayland, encode") << QStringLiteral("xcb;wayland") << encode << QByteArray("10 01 41\n");
    }

    void runsWhateverPlatformIsInherited()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, command);
        QFETCH(QByteArray, out);
        const QString path = Document(QStringLiteral("A/0000ff/0"));
        // The 12 columns and 3 steps repeat the options of the render command above and have to
        // change along with them. The dot size makes no difference to the text.
        if (out.isEmpty())
            out = Expected(path, 12, 3, 3).Text;
        // replaceInStrings works on every element, so the path goes in wherever the row has put
        // "%1".
        command.replaceInStrings(QStringLiteral("%1"), path);
        const Result r = Run(command, QByteArray(), platform);
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, out);
    }

    // Qt's fatal messages reach the standard error, named as the tool's. A
    // platform asked for on the command line (Qt's -platform) is taken as
    // meant, so it is one way to make Qt fail here, for want of a display.
    void qtFatalMessagesAreShown()
    {
        // Run removes the display variables, so the xcb plugin that is asked for here has nothing
        // to connect to.
        const Result r = Run({QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")});
        // Any failure counts: Qt may abort, which leaves Exit at -1, or end with a status of its
        // own. A tool that hung would also have -1, but it fails below, as its Err is empty.
        QVERIFY(r.Exit != 0);
        QCOMPARE(r.Out, QByteArray());
        QVERIFY2(r.Err.startsWith("lumo-cli: "), r.Err.constData());
        QVERIFY2(r.Err.contains("platform plugin"), r.Err.constData());
    }

    void rendersTextFrames_data()
    {
        QTest::addColumn<QString>("runs"); // empty: a plain-text file "HI"
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("steps");
        // 60 steps take 1.5 s: three blink ticks.
        QTest::newRow("red HI, flashing green ab") << QStringLiteral("HI/0000ff/0 | ab/00ff00/4") << 126 << 60;
        // The two scrolling modes and a normal run stand side by side on a board wide enough for
        // five cells of 6 dots.
        QTest::newRow("scroll down and up on 30 columns")
            << QStringLiteral("b/00ffff/8 | c/0000ff/12 | d/00ff00/0") << 30 << 60;
        // One pass is six cells of 6 steps, with the marker and its digit counted as two, and 39
        // more steps for the pause: 36 + 39 = 75. The 130 steps therefore run through the pause
        // and well into the second pass.
        QTest::newRow("1 s pause on 12 columns") << QStringLiteral("AB/0000ff/0 | ¶1/00ff00/0 | CD/00ff00/0") << 12
                                                 << 130;
        // A plain text file has no colours or modes, so this row checks the form a text takes when
        // nothing sets them.
        QTest::newRow("plain text") << QString() << 126 << 20;
        // Two cells fill 12 columns, and the thirteenth shows one dot column of the next cell.
        QTest::newRow("13 columns, not a multiple of 6") << QStringLiteral("XYZ/00ffff/0") << 13 << 20;
    }

    void rendersTextFrames()
    {
        QFETCH(QString, runs);
        QFETCH(int, columns);
        QFETCH(int, steps);
        QString path;
        // The plain file is written directly because Document saves through TRichEdit as line.rtf.
        // f closes at the end of the block, before Expected reads the file.
        if (runs.isEmpty()) {
            path = FTemp->filePath(QStringLiteral("line.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("HI");
        } else {
            path = Document(runs);
        }
        const Frames expected = Expected(path, columns, 3, steps);
        // Guards the expectation itself: each frame has one empty line after it and no row is
        // empty, so the count of double line feeds equals the number of frames. Without this
        // check, too few frames on both sides could pass unnoticed.
        QCOMPARE(expected.Text.count("\n\n"), steps);

        // No --dot is given, and none is needed for text; Expected gets 3 simply because it has to
        // be given a size.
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
        // Six columns are exactly one cell, so the text, which comes round again without a gap,
        // always shows parts of one or two copies of the H.
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("6"),
                              QStringLiteral("--steps"), QStringLiteral("2"), QStringLiteral("--text")});
        QCOMPARE(r.Exit, 0);
        // Written out instead of taken from Expected, so this case holds without the simulator of
        // this process. 0xF7 has its one 0 bit at bit 3, which lights the fourth row in the three
        // middle columns and gives the bar RRRRR; 0x80 lights the upper seven rows and makes the
        // two sides; 0xFF leaves the last column dark.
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
        // The four arguments match the options --columns 24, --dot 4 and --steps 30 below.
        const Frames expected = Expected(path, 24, 4, 30);
        // The folder and its parent do not exist yet.
        const QString dir = FTemp->filePath(QStringLiteral("frames/run"));
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("24"),
                              QStringLiteral("--dot"), QStringLiteral("4"), QStringLiteral("--steps"),
                              QStringLiteral("30"), QStringLiteral("--png"), dir});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, QByteArray());
        // Folders are listed as well as files, so a leftover of either kind would raise the count
        // above 30. The order by name is also the order of the frames, as the numbers have leading
        // zeros.
        const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(files.size(), 30);
        for (int k = 1; k <= 30; ++k) {
            // Five digits from 1 on: frame 7 is frame-00007.png. Five digits are enough for the
            // largest --steps, 99999.
            QCOMPARE(files[k - 1], QStringLiteral("frame-%1.png").arg(k, 5, 10, QLatin1Char('0')));
            QImage image(QDir(dir).filePath(files[k - 1]));
            // 24 columns of 4 pixels are 96, and 8 rows of 4 pixels are 32.
            QCOMPARE(image.size(), QSize(96, 32));
            // The reader may return a palette or another pixel format, and QImage compares pixels
            // only between images of like format, so both sides are brought to RGB32.
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected.Images[k - 1]);
        }
    }

    void rendersGif()
    {
        const QString path = Document(QStringLiteral("HI/0000ff/0 | ab/00ff00/4 | c/0000ff/12"));
        // An odd number of frames, so the delays of 2 and 3 hundredths do not pair off evenly and
        // the last frame ends on a rounded time.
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
        // The header must name the 89a form of GIF, which is the one with delays for frames and
        // with application extensions.
        QCOMPARE(file.read(6), QByteArray("GIF89a"));
        file.close();

        // The stream as giflib reads it: frames, delays, the loop.
        int error = 0;
        GifFileType *read = DGifOpenFileName(QFile::encodeName(gif).constData(), &error);
        QVERIFY(read);
        // The checks below return from the function when they fail, so the closing is left to a
        // guard. It is set only after read is known not to be null.
        const auto close = qScopeGuard([&] { DGifCloseFile(read, &error); });
        QCOMPARE(DGifSlurp(read), GIF_OK);
        // 24 columns by 8 rows at 3 pixels a dot. No --dot is given, so this also fixes the tool's
        // default dot size.
        QCOMPARE(read->SWidth, 72);
        QCOMPARE(read->SHeight, 24);
        QCOMPARE(read->ImageCount, steps);
        int elapsed = 0;
        for (int k = 1; k <= steps; ++k) {
            GraphicsControlBlock control;
            QCOMPARE(DGifSavedExtensionToGCB(read, k - 1, &control), GIF_OK);
            // DelayTime is in hundredths of a second, while a step lasts 25 ms, so a single frame
            // cannot be exact. The sum is checked rather than each delay, to show that the
            // rounding does not add up over the animation.
            elapsed += control.DelayTime;
            // 2 and 3 hundredths in turn: frame k ends at k * 25 ms, rounded down.
            QCOMPARE(elapsed * 10, k * 25 / 10 * 10);
        }
        bool loops = false;
        const SavedImage &first = read->SavedImages[0];
        // The loop setting is spread over two blocks, the name of the application and the data
        // after it. The bound i + 1 makes sure that the second one exists before it is read.
        for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i)
            if (first.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE
                && QByteArray(reinterpret_cast<const char *>(first.ExtensionBlocks[i].Bytes),
                              first.ExtensionBlocks[i].ByteCount)
                       == "NETSCAPE2.0") {
                const ExtensionBlock &loop = first.ExtensionBlocks[i + 1];
                // The data block has a 1 as its first byte and then the number of repeats, low
                // byte first; 0 means without end.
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
            // read() returns the composed picture, with earlier frames showing through wherever a
            // frame stores only a part, so this compares what a viewer sees rather than what is
            // stored.
            QCOMPARE(frame.convertToFormat(QImage::Format_RGB32), expected.Images[k - 1]);
        }
    }

    // Without --steps a GIF holds exactly one pass of the text: the frame
    // after its last is its first again, so it loops without a jump.
    void gifWithoutStepsIsOnePass_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("frames");
        // One frame for each dot column: two cells of 6 columns are 12 frames, after which the
        // text stands where it began. The board's width does not come into it.
        QTest::newRow("two cells") << QStringLiteral("Ok/0000ff/0") << 24 << 2 * 6;
        // 12 characters, the comma and the space included, make 72 columns on a board that shows
        // 24.
        QTest::newRow("longer than the board") << QStringLiteral("Hello, board/00ff00/0") << 24 << 12 * 6;
        // A pause of one second: its two cells, and the second less one step.
        QTest::newRow("with a pause") << QStringLiteral("A/0000ff/0 | ¶1/00ff00/0") << 24 << 3 * 6 + 40 - 1;
    }

    void gifWithoutStepsIsOnePass()
    {
        QFETCH(QString, runs);
        QFETCH(int, columns);
        QFETCH(int, frames);
        const QString path = Document(runs);
        const QString gif = FTemp->filePath(QStringLiteral("pass.gif"));
        const Result r = Run({QStringLiteral("render"), path, QStringLiteral("--columns"), QString::number(columns),
                              QStringLiteral("--gif"), gif});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        int error = 0;
        GifFileType *read = DGifOpenFileName(QFile::encodeName(gif).constData(), &error);
        QVERIFY(read);
        const auto close = qScopeGuard([&] { DGifCloseFile(read, &error); });
        QCOMPARE(DGifSlurp(read), GIF_OK);
        QCOMPARE(read->ImageCount, frames);
        // One frame more than a pass, because the frame after the last has to be at hand for the
        // comparison with the first.
        const Frames expected = Expected(path, columns, 3, frames + 1);
        // Images[frames] is the first frame of the second pass. If it equals Images[0], a viewer
        // that jumps back from the last picture to the first shows the same sequence as the board.
        QCOMPARE(expected.Images[frames], expected.Images[0]);
        // No earlier frame may equal the first, or the GIF would hold more than one pass. A text
        // with a pause is excused, as the board holds the same picture for many steps there.
        for (int k = 1; k < frames; ++k)
            QVERIFY2(expected.Images[k] != expected.Images[0] || runs.contains(u'¶'), qPrintable(QString::number(k)));
    }

    void renderUsage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exit");
        // As in usage_data, the exit status decides how this column is read. "@doc" in a message
        // stands for the path of the document.
        QTest::addColumn<QByteArray>("out"); // exit 0: the start of the output; exit 2: the message
        const QString text = QStringLiteral("--text");
        const QString columns = QStringLiteral("--columns");
        const QString dot = QStringLiteral("--dot");
        const QString steps = QStringLiteral("--steps");
        const QString gif = QStringLiteral("--gif");
        const QString png = QStringLiteral("--png");
        // The lower end of all three ranges at once. Zero steps is a valid request that prints
        // nothing and succeeds.
        QTest::newRow("smallest board, no steps") << QStringList{columns, QStringLiteral("1"), dot,
                                                                 QStringLiteral("1"), steps, QStringLiteral("0"), text}
                                                  << 0 << QByteArray();
        // The upper ends of --columns and --dot, with one step to keep it quick. No output is
        // chosen, so the frame is worked out and dropped.
        QTest::newRow("largest board, one step, discarded")
            << QStringList{columns, QStringLiteral("1000"), dot, QStringLiteral("50"), steps, QStringLiteral("1")} << 0
            << QByteArray();
        // "@first" places the document ahead of the options. Without --columns the board is wide,
        // so the first row shows the H several times, two of which are compared.
        QTest::newRow("options before the file") << QStringList{QStringLiteral("@first"), steps, QStringLiteral("1"),
                                                                  text}
                                                  << 0 << QByteArray("R...R.R...R.");
        QTest::newRow("no file") << QStringList{text, QStringLiteral("@nofile")} << 2
                                 << QByteArray("render needs a FILE");
        // The document is the first file and b.rtf the second, and the message names them the
        // other way round, the surplus one first.
        QTest::newRow("two files") << QStringList{QStringLiteral("@first"), QStringLiteral("b.rtf")} << 2
                                   << QByteArray("render takes one file, but \"b.rtf\" is a second one after \"@doc\"");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fps"), QStringLiteral("40")} << 2
            << QByteArray("unknown option \"--fps\"; render takes --columns, --dot, --steps, --png, --gif, --text");
        // The document must come first here: placed last, as by default, its path would be taken
        // as the value of --columns, and another message would result.
        QTest::newRow("columns without a number") << QStringList{QStringLiteral("@first"), columns} << 2
                                                  << QByteArray("--columns needs a value: a whole number from 1 to 1000");
        QTest::newRow("columns 0") << QStringList{columns, QStringLiteral("0")} << 2
                                   << QByteArray("--columns must be a whole number from 1 to 1000, not \"0\"");
        QTest::newRow("columns 1001") << QStringList{columns, QStringLiteral("1001")} << 2
                                      << QByteArray("--columns must be a whole number from 1 to 1000, not \"1001\"");
        QTest::newRow("columns abc") << QStringList{columns, QStringLiteral("abc")} << 2
                                     << QByteArray("--columns must be a whole number from 1 to 1000, not \"abc\"");
        // Digits alone are accepted: a hexadecimal form is refused, and so is a sign in the next
        // row, though both could be read as numbers within the range.
        QTest::newRow("columns not decimal") << QStringList{columns, QStringLiteral("0x10")} << 2
                                             << QByteArray("--columns must be a whole number from 1 to 1000, not \"0x10\"");
        QTest::newRow("columns with a sign") << QStringList{columns, QStringLiteral("+12")} << 2
                                             << QByteArray("--columns must be a whole number from 1 to 1000, not \"+12\"");
        // Repeating an option is an error even when both values agree, so neither silently wins.
        QTest::newRow("columns twice") << QStringList{columns, QStringLiteral("12"), columns, QStringLiteral("12")}
                                       << 2 << QByteArray("--columns is given twice; give it once");
        QTest::newRow("dot 0") << QStringList{dot, QStringLiteral("0")} << 2
                               << QByteArray("--dot must be a whole number from 1 to 50, not \"0\"");
        QTest::newRow("dot 51") << QStringList{dot, QStringLiteral("51")} << 2
                                << QByteArray("--dot must be a whole number from 1 to 50, not \"51\"");
        QTest::newRow("negative steps") << QStringList{steps, QStringLiteral("-1")} << 2
                                        << QByteArray("--steps must be a whole number from 0 to 99999, not \"-1\"");
        QTest::newRow("steps 100000") << QStringList{steps, QStringLiteral("100000")} << 2
                                      << QByteArray("--steps must be a whole number from 0 to 99999, not \"100000\"");
        // This value does not fit in 32 bits. It has to be refused as out of range, with the text
        // as typed, and not wrap round to some number that is accepted.
        QTest::newRow("huge steps") << QStringList{steps, QStringLiteral("99999999999")} << 2
                                    << QByteArray("--steps must be a whole number from 0 to 99999, not \"99999999999\"");
        QTest::newRow("steps without a value") << QStringList{QStringLiteral("@first"), steps} << 2
                                               << QByteArray("--steps needs a value: a whole number from 0 to 99999");
        // With --gif the range starts at 1 instead of 0, since a GIF without a picture is no use;
        // the message says which option narrowed it.
        QTest::newRow("steps 0 with gif")
            << QStringList{steps, QStringLiteral("0"), gif, QStringLiteral("x.gif")} << 2
            << QByteArray("--steps must be a whole number from 1 to 99999, not \"0\" with --gif");
        QTest::newRow("text and gif") << QStringList{text, gif, QStringLiteral("x.gif")} << 2
                                      << QByteArray("--text and --gif cannot be used together; choose one output");
        QTest::newRow("png and gif") << QStringList{png, QStringLiteral("a"), gif, QStringLiteral("x.gif")} << 2
                                     << QByteArray("--png and --gif cannot be used together; choose one output");
        QTest::newRow("png twice") << QStringList{png, QStringLiteral("a"), png, QStringLiteral("b")} << 2
                                   << QByteArray("--png is given twice; give it once");
        QTest::newRow("png without folder") << QStringList{QStringLiteral("@first"), png} << 2
                                            << QByteArray("--png needs a value: a folder name");
        // An empty argument is there but cannot be a name, so it has a message of its own,
        // different from that of a missing value.
        QTest::newRow("gif with an empty name") << QStringList{gif, QString()} << 2
                                                << QByteArray("--gif needs a file name, not an empty one");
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
        if (exit == 2) {
            // The copy is changed, not the fetched value, and the path goes in as UTF-8 because
            // the message is compared in that form.
            CheckUsageError(r, QByteArray(out).replace("@doc", path.toUtf8()));
        } else {
            QCOMPARE(r.Exit, exit);
            QVERIFY2(r.Out.startsWith(out), r.Out.constData());
            QCOMPARE(r.Err, QByteArray());
        }
        // Usage errors write nothing.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("line.rtf")});
    }

    // A GIF needs a picture: --steps 0 never replaces a good file with an empty one.
    void gifKeepsGoodFileWithoutSteps()
    {
        const QString path = Document(QStringLiteral("H/0000ff/0"));
        const QString gif = FTemp->filePath(QStringLiteral("board.gif"));
        const QStringList good{QStringLiteral("render"), path, QStringLiteral("--columns"), QStringLiteral("6"),
                               QStringLiteral("--gif"), gif};
        // Two frames make a valid file first. The second run differs from this one in the number
        // of steps alone, so any change to the file must come from that.
        QCOMPARE(Run(good + QStringList{QStringLiteral("--steps"), QStringLiteral("2")}).Exit, 0);
        QFile file(gif);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Shows that the file is a real picture before it is used as the one to keep: 6 columns at
        // the default 3 pixels are 18.
        QVERIFY(QImage(gif).width() == 18);

        const Result r = Run(good + QStringList{QStringLiteral("--steps"), QStringLiteral("0")});
        // The refusal is a usage error with status 2, found before the output is opened.
        CheckUsageError(r, "--steps must be a whole number from 1 to 99999, not \"0\" with --gif");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, as a file rewritten with the same length or only cut short and
        // refilled would escape a check of its size.
        QCOMPARE(file.readAll(), before);
        // The list also shows that no temporary file was left beside the good one.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::Files), QStringList({QStringLiteral("board.gif"),
                                                                           QStringLiteral("line.rtf")}));
    }

    void renderErrors_data()
    {
        QTest::addColumn<QStringList>("output"); // "%1" is the temporary folder
        QTest::addColumn<QByteArray>("message");
        // "%1/file" is an ordinary file, so a folder cannot be made below it; in the next row it
        // is the target folder itself.
        QTest::newRow("png folder under a file") << QStringList{QStringLiteral("--png"), QStringLiteral("%1/file/frames")}
                                                 << QByteArray("Cannot create directory %1/file/frames.\n");
        QTest::newRow("png folder is a file") << QStringList{QStringLiteral("--png"), QStringLiteral("%1/file")}
                                              << QByteArray("Cannot create directory %1/file.\n");
        // The name of the first frame belongs to a folder, so making the directory succeeds and
        // the failure comes from writing the picture.
        QTest::newRow("frame name taken by a folder")
            << QStringList{QStringLiteral("--png"), QStringLiteral("%1/taken")}
            << QByteArray("Cannot create file %1/taken/frame-00001.png: Filename refers to a directory.\n");
        // CreateWords supplies the reason in the system's own words for ENOTDIR, so this row does
        // not fix one platform's text.
        QTest::newRow("gif under a file") << QStringList{QStringLiteral("--gif"), QStringLiteral("%1/file/a.gif")}
                                          << ("Cannot create file %1/file/a.gif: " + CreateWords(ENOTDIR).toUtf8() + ".\n");
        QTest::newRow("missing document") << QStringList{QStringLiteral("@missing"), QStringLiteral("--text")}
                                          << QByteArray("Cannot open file %1/missing.rtf: No such file or directory.\n");
    }

    void renderErrors()
    {
        QFETCH(QStringList, output);
        QFETCH(QByteArray, message);
        // The document is written even for the row that points to a missing one, so the folder's
        // contents are the same in every row.
        QString path = Document(QStringLiteral("H/0000ff/0"));
        if (output.removeAll(QStringLiteral("@missing")))
            path = FTemp->filePath(QStringLiteral("missing.rtf"));
        QFile plain(FTemp->filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // mkpath makes taken and, inside it, a folder whose name is that of the first frame file.
        QVERIFY(QDir(FTemp->path()).mkpath(QStringLiteral("taken/frame-00001.png")));
        // Taken after all the preparation, so what differs afterwards can only have been made by
        // the tool.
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
        // The list above covers only the top of the folder. This one shows that no later frame and
        // no temporary file was left inside taken after the first frame failed.
        QCOMPARE(QDir(FTemp->filePath(QStringLiteral("taken"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("frame-00001.png")});
    }

    // The system's reason follows the field's own message, for every command that reads a file.
    void openErrorsGiveTheReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name"); // in the temporary folder: "texts" is a folder there
        QTest::addColumn<QByteArray>("reason");
        // Four commands with two faults each give eight rows, so a command that opened its file in
        // some other way would stand out by its message.
        for (const QString &command : {QStringLiteral("encode"), QStringLiteral("info"), QStringLiteral("render"),
                                      QStringLiteral("decode")}) {
            QTest::addRow("%s, folder", qPrintable(command)) << command << QStringLiteral("texts")
                                                             << QByteArray("Is a directory");
            QTest::addRow("%s, missing", qPrintable(command)) << command << QStringLiteral("none.rtf")
                                                              << QByteArray("No such file or directory");
        }
    }

    void openErrorsGiveTheReason()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QByteArray, reason);
        // Made in every row, though only the folder rows open it.
        QVERIFY(QDir(FTemp->path()).mkdir(QStringLiteral("texts")));
        const QString path = FTemp->filePath(name);
        // Just the command and the path: render has no output option here, and decode reads raw
        // bytes, as neither matters to a file that cannot be opened.
        const Result r = Run({command, path});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.Err), QStringLiteral("Cannot open file %1: %2.\n").arg(path, QString::fromUtf8(reason)));
    }

    // Board strings as encode writes them come back through decode unchanged.
    void decodeRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("red AB") << QByteArray("10 01 41 42");
        // The twelve valid values, three colours in each of four modes. 00, 04, 08 and 0C are
        // missing because they carry no colour. Every letter changes the attribute, so no switch
        // is redundant and all have to come back.
        QTest::newRow("every attribute value")
            << QByteArray("10 01 41 10 02 42 10 03 43 10 05 44 10 06 45 10 07 46 10 09 47 10 0A 48 10 0B 49 "
                          "10 0D 4A 10 0E 4B 10 0F 4C");
        // Pauses of 5, 0 and 9 seconds. The zero is a real digit here and not the end of a string,
        // and the last pause is followed at once by a change of colour.
        QTest::newRow("pauses") << QByteArray("10 01 41 11 05 42 11 00 43 10 02 11 09 10 01 44");
        // After the pause of one second comes the character 2, byte 32. In the document both are
        // digits side by side, ¶12, and only the first belongs to the pause.
        QTest::newRow("pause first, digit after it") << QByteArray("10 03 11 01 32");
        // The leading 41 has no switch. It must not gain one on the way through the document, or
        // the string would come back two bytes longer.
        QTest::newRow("no leading switch") << QByteArray("41 10 01 42");
        QTest::newRow("pause before any switch") << QByteArray("11 03 41 10 0E 42");
        QByteArray letters("10 06");
        // In code page 866 the Cyrillic letters lie in two stretches, 80 to AF and E0 to EF, with
        // box drawing characters between them, so two loops are needed. The single code B8 is
        // added after them.
        for (int b = 0x80; b <= 0xAF; ++b)
            letters += ' ' + QByteArray::number(b, 16).toUpper();
        for (int b = 0xE0; b <= 0xEF; ++b)
            letters += ' ' + QByteArray::number(b, 16).toUpper();
        QTest::newRow("code page 866 letters") << letters + " B8";
        QTest::newRow("symbols F0..FD") << QByteArray("10 0B F0 F2 F3 F4 F5 F6 F7 F8 F9 FA FC FD");
        QTest::newRow("ASCII and look-alikes") << QByteArray("10 0D 20 21 22 27 2D 3F 7E 7F");
    }

    void decodeRoundTrips()
    {
        QFETCH(QByteArray, hex);
        // fromHex skips the spaces, so the one column serves as the text for --hex and as the raw
        // bytes.
        const QByteArray raw = QByteArray::fromHex(hex);
        const QString hexFile = FTemp->filePath(QStringLiteral("board.hex"));
        QFile f(hexFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(hex + '\n');
        f.close();

        // Hexadecimal text from a file into OUT; raw bytes from the standard input to the output.
        const QString fromHex = FTemp->filePath(QStringLiteral("from-hex.rtf"));
        // The two forms of input and the two forms of output are paired so that two runs exercise
        // all four.
        Result r = Run({QStringLiteral("decode"), QStringLiteral("--hex"), hexFile, QStringLiteral("-o"), fromHex});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        // With -o the document goes to the file alone, and the standard output stays empty.
        QCOMPARE(r.Out, QByteArray());
        r = Run({QStringLiteral("decode"), QStringLiteral("-")}, raw);
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        // Checked before the bytes are saved, so that a wrong output is reported here and not as a
        // failure of encode.
        QVERIFY(r.Out.startsWith("{\\rtf1"));
        const QString fromRaw = FTemp->filePath(QStringLiteral("from-raw.rtf"));
        QFile out(fromRaw);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(r.Out);
        out.close();

        // The two documents are not compared with each other; what counts is that each encodes to
        // the string it came from.
        for (const QString &doc : {fromHex, fromRaw}) {
            const Result encoded = Run({QStringLiteral("encode"), doc});
            QCOMPARE(encoded.Exit, 0);
            QCOMPARE(encoded.Out, hex + '\n');
        }
    }

    // Codes that change nothing are dropped: the text stays, encode writes the shorter form.
    void decodeDropsRedundantSwitches_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QByteArray>("text"); // code page 1251, as the field holds it
        QTest::addColumn<QByteArray>("shorter");
        // The second 10 01 sets what is already set, so B simply joins the run of A, and encode
        // writes one switch for both.
        QTest::newRow("same colour twice") << QByteArray("10 01 41 10 01 42") << QByteArray("AB")
                                           << QByteArray("10 01 41 42");
        // A pause does not end the attribute, so green still holds after it and the second 10 02
        // is dropped. The literal is split because \xB65A would be read as one escape.
        QTest::newRow("after a pause") << QByteArray("10 02 11 05 10 02 41") << QByteArray("\xB6" "5A")
                                       << QByteArray("10 02 11 05 41");
        // No character stands between the two switches, so the first colours nothing and just the
        // second remains. The letter П is 8F on the board and CF in the field.
        QTest::newRow("two switches in a row") << QByteArray("10 05 10 0A 8F") << QByteArray("\xCF")
                                               << QByteArray("10 0A 8F");
        // A switch with no character after it has nothing in the document to attach to, so it is
        // lost.
        QTest::newRow("switch at the end") << QByteArray("10 03 41 10 01") << QByteArray("A")
                                           << QByteArray("10 03 41");
    }

    void decodeDropsRedundantSwitches()
    {
        QFETCH(QByteArray, hex);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shorter);
        const QString doc = FTemp->filePath(QStringLiteral("doc.rtf"));
        const Result r = Run({QStringLiteral("decode"), QStringLiteral("--hex"), QStringLiteral("-"),
                              QStringLiteral("-o"), doc},
                             hex);
        QCOMPARE(r.Exit, 0);
        TRichEdit opened;
        opened.Lines.LoadFromFile(doc);
        // Text() ends the line with CR LF even when there is only one, so that is added to the
        // expected text.
        QCOMPARE(opened.Lines.Text(), text + "\r\n");
        QCOMPARE(Run({QStringLiteral("encode"), doc}).Out, shorter + '\n');
    }

    // A full device takes no output: every command that prints says so and fails.
    void fullStandardOutputFails_data()
    {
        // The first four commands differ in the form of their output, so each way of writing to
        // the standard output meets the failure.
        QTest::addColumn<QStringList>("args"); // "%1" is a document
        QTest::addColumn<QByteArray>("input");
        const QString doc = QStringLiteral("%1");
        QTest::newRow("encode") << QStringList{QStringLiteral("encode"), doc} << QByteArray();
        QTest::newRow("encode --raw") << QStringList{QStringLiteral("encode"), doc, QStringLiteral("--raw")}
                                      << QByteArray();
        QTest::newRow("info") << QStringList{QStringLiteral("info"), doc} << QByteArray();
        QTest::newRow("info --json") << QStringList{QStringLiteral("info"), doc, QStringLiteral("--json")}
                                     << QByteArray();
        QTest::newRow("render --text")
            << QStringList{QStringLiteral("render"), doc, QStringLiteral("--text"), QStringLiteral("--steps"),
                           QStringLiteral("2")}
            << QByteArray();
        // decode takes its bytes from the standard input and ignores the document. The literal is
        // split so that the letters AB are not read as further digits of \x01.
        QTest::newRow("decode") << QStringList{QStringLiteral("decode"), QStringLiteral("-")}
                                << QByteArray("\x10\x01" "AB");
    }

    void fullStandardOutputFails()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        // /dev/full is a device of Linux and some other systems that fails each write for want of
        // space. Where it is missing the row is skipped, not passed.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full here");
        const QString doc = Document(QStringLiteral("AB/0000ff/0"));
        args.replaceInStrings(QStringLiteral("%1"), doc);
        // The third argument is empty because the run needs no platform; it only fills the place
        // before the output file.
        const Result r = Run(args, input, QString(), QStringLiteral("/dev/full"));
        // The message must reach the standard error, which is not redirected. An exit status of 0
        // would let a script take the lost output for a good one.
        QCOMPARE(r.Err, QByteArray("Cannot write the standard output.\n"));
        QCOMPARE(r.Exit, 1);
    }

    // Bytes no encoder writes: each named with its offset, exit 1, nothing written.
    void decodeRefusesMalformed_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QByteArray>("faults"); // "%1" is the input's name
        // The offset counts bytes from 0: 10, 01 and 41 come before the code, so it is at 3.
        QTest::newRow("pause code at the end") << QByteArray("10 01 41 11")
                                               << QByteArray("%1: offset 3: pause code 0x11 without its seconds (0 to 9).\n");
        QTest::newRow("pause code before a letter")
            << QByteArray("11 41") << QByteArray("%1: offset 0: pause code 0x11 without its seconds (0 to 9).\n");
        // 0A is not a digit from 0 to 9, so the pause code is at fault, and the byte is then
        // looked at again on its own and reported too. In the row above, 41 is a good letter, so
        // there is one fault only.
        QTest::newRow("ten seconds") << QByteArray("41 11 0A")
                                     << QByteArray("%1: offset 1: pause code 0x11 without its seconds (0 to 9).\n"
                                                   "%1: offset 2: byte 0x0A is no character, attribute code or pause code.\n");
        QTest::newRow("attribute code at the end")
            << QByteArray("41 10") << QByteArray("%1: offset 1: attribute code 0x10 without its value.\n");
        QTest::newRow("attribute code before a letter")
            << QByteArray("10 41") << QByteArray("%1: offset 0: attribute code 0x10 without its value.\n");
        // The second 10 is not used up as the value of the first. It is examined afresh as a code
        // of its own, and since 41 is no value either, both are reported.
        QTest::newRow("two attribute codes")
            << QByteArray("10 10 41") << QByteArray("%1: offset 0: attribute code 0x10 without its value.\n"
                                                    "%1: offset 1: attribute code 0x10 without its value.\n");
        // The four values below 10 that are multiples of 4 have a mode but no colour. Here the
        // offset is that of the value, 1, whereas a code with no value at all is reported at the
        // offset of the code.
        for (const char *value : {"00", "04", "08", "0C"})
            QTest::addRow("attribute value %s", value)
                << QByteArray("10 ") + value + " 41"
                << QByteArray("%1: offset 1: unknown attribute value 0x") + value
                       + " (the values are 1-3, 5-7, 9-11, 13-15).\n";
        // A line break is no part of a board string. CR and LF are named one by one, so the tool
        // goes on after the first fault and lists them all.
        QTest::newRow("line break") << QByteArray("41 0D 0A")
                                    << QByteArray("%1: offset 1: byte 0x0D is no character, attribute code or pause code.\n"
                                                  "%1: offset 2: byte 0x0A is no character, attribute code or pause code.\n");
        // C5 is a character of code page 866, but one for drawing boxes, so this is a different
        // message from that for control bytes.
        QTest::newRow("box drawing") << QByteArray("10 01 C5")
                                     << QByteArray("%1: offset 2: byte 0xC5 is no character that the encoder writes.\n");
    }

    void decodeRefusesMalformed()
    {
        QFETCH(QByteArray, hex);
        QFETCH(QByteArray, faults);
        const QString input = FTemp->filePath(QStringLiteral("board.bin"));
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex(hex));
        f.close();
        const QString doc = FTemp->filePath(QStringLiteral("doc.rtf"));
        QFile old(doc);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Gives the output file a content to lose: a refused input must not cost the user the
        // document that is already there.
        old.write("old");
        old.close();

        const Result r = Run({QStringLiteral("decode"), input, QStringLiteral("-o"), doc});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        // Every fault line begins with the name of the input as it was given on the command line,
        // so replace puts the path into all of them.
        QCOMPARE(QString::fromUtf8(r.Err), QString::fromUtf8(faults).replace(QStringLiteral("%1"), input));
        // The same QFile is opened again, now for reading, so it reads what the path holds after
        // the run.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::Files), QStringList({QStringLiteral("board.bin"),
                                                                           QStringLiteral("doc.rtf")}));
        // Nor anything to the standard output.
        const Result toOutput = Run({QStringLiteral("decode"), QStringLiteral("-")}, QByteArray::fromHex(hex));
        QCOMPARE(toOutput.Exit, 1);
        // Not even the beginning of an RTF document may appear, which means that the whole input
        // has been checked before the first byte is written.
        QCOMPARE(toOutput.Out, QByteArray());
    }

    void decodeRefusesBadHex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("fault");
        // The offset counts characters of the text, spaces included: "10 01 " is six characters
        // long, so the lone 4 is at offset 6, although only two bytes come before it.
        QTest::newRow("half a byte") << QByteArray("10 01 4") << QByteArray("offset 6: \"4\" is no hexadecimal byte.");
        // The word is quoted without the line feed that follows it.
        QTest::newRow("not hexadecimal") << QByteArray("10 zz\n") << QByteArray("offset 3: \"zz\" is no hexadecimal byte.");
    }

    void decodeRefusesBadHex()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, fault);
        const Result r = Run({QStringLiteral("decode"), QStringLiteral("--hex"), QStringLiteral("-")}, text);
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        // The input from "-" has no path, so the message names it in words.
        QCOMPARE(r.Err, "(standard input): " + fault + '\n');
    }

    // The time of one pass as the board's simulated clock gives it, against
    // its sum: every cell is 6 dot columns at 40 a second, and a pause of s
    // seconds holds the text s seconds at the step that brought it there, so
    // it adds s seconds less that step's 25 ms (a pause of 0 adds nothing).
    void infoReports_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QList<int>>("pauses");
        QTest::addColumn<QString>("unshown"); // "position typed shown; ..."
        QTest::newRow("HELLO, 126 columns") << QStringLiteral("HELLO/0000ff/0") << 126 << 5 << 5 << QList<int>()
                                            << QString();
        QTest::newRow("one letter, 6 columns") << QStringLiteral("H/00ff00/4") << 6 << 1 << 1 << QList<int>()
                                               << QString();
        // 5 + 2 + 5 = 12 cells, as the marker and its digit take a cell each. At 150 ms a cell
        // that is 1800 ms, and the pause adds 5000 - 25, so the pass takes 6.775 s.
        QTest::newRow("pause of 5, 30 columns")
            << QStringLiteral("HELLO/0000ff/0 | ¶5/0000ff/0 | WORLD/00ff00/0") << 30 << 12 << 12 << QList<int>{5}
            << QString();
        // A pause of 0 still has its two cells but adds no time: 6 * 150 + 9000 - 25 = 9875 ms.
        // The 1000 columns show that the width of the board has no effect on the pass.
        QTest::newRow("pauses of 9 and 0, 1000 columns")
            << QStringLiteral("A¶9/0000ff/0 | B¶0/00ffff/8") << 1000 << 6 << 6 << QList<int>{9, 0} << QString();
        // The text has nothing but the pause: 2 * 150 + 975 = 1275 ms.
        QTest::newRow("pause alone, 13 columns") << QStringLiteral("¶1/0000ff/0") << 13 << 2 << 2 << QList<int>{1}
                                                 << QString();
        // Positions count from 1. The third character Ё and the seventh № are left out because the
        // board shows them as typed, so the list must skip them without losing count.
        QTest::newRow("symbols the board lacks")
            << QStringLiteral("€«Ё»•—№/0000ff/0") << 126 << 7 << 7 << QList<int>()
            << QStringLiteral("1 € ?; 2 « \"; 4 » \"; 5 • ∙; 6 — -");
    }

    void infoReports()
    {
        QFETCH(QString, runs);
        QFETCH(int, columns);
        QFETCH(int, characters);
        QFETCH(int, cells);
        QFETCH(QList<int>, pauses);
        QFETCH(QString, unshown);
        const QString path = Document(runs);
        // The size of the board string comes from encode --raw, so info and encode have to agree
        // on it.
        const QByteArray board = Run({QStringLiteral("encode"), path, QStringLiteral("--raw")}).Out;

        const Result r = Run({QStringLiteral("info"), path, QStringLiteral("--json"), QStringLiteral("--columns"),
                              QString::number(columns)});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        QVERIFY(r.Out.endsWith("}\n"));
        // The whole report is a single line, so a script can read it as one record.
        QCOMPARE(r.Out.count('\n'), 1);
        QJsonParseError error;
        const QJsonObject info = QJsonDocument::fromJson(r.Out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The default of -1 is returned for a missing key or a value that is no whole number. A
        // default of 0 could pass for a real count.
        QCOMPARE(info.value(QStringLiteral("characters")).toInteger(-1), characters);
        QCOMPARE(info.value(QStringLiteral("bytes")).toInteger(-1), board.size());
        QCOMPARE(info.value(QStringLiteral("cells")).toInteger(-1), cells);
        // One column takes 1000 / 40 = 25 ms, so a cell of 6 columns takes 150 ms. Multiplying
        // before dividing keeps the sum in whole numbers.
        qint64 expected = qint64(cells) * 6 * 1000 / 40;
        // The 25 ms taken off is the step that brings the pause to its place, which is already
        // counted among the columns. For example, 5 seconds add 4975 ms.
        for (int seconds : pauses)
            expected += seconds == 0 ? 0 : seconds * 1000 - 25;
        QVERIFY(info.value(QStringLiteral("pass_seconds")).isDouble());
        // The value is a decimal fraction of seconds, so it is rounded to whole milliseconds
        // before an exact comparison.
        QCOMPARE(qRound64(info.value(QStringLiteral("pass_seconds")).toDouble() * 1000), expected);

        QStringList listed;
        for (const QJsonValue &u : info.value(QStringLiteral("not_shown_as_typed")).toArray()) {
            // Builds the same "position typed shown" text as the table, so the comparison after
            // the loop covers the number, the order and the content of the entries together.
            listed << QStringLiteral("%1 %2 %3").arg(u[QStringLiteral("position")].toInt())
                          .arg(u[QStringLiteral("typed")].toString(), u[QStringLiteral("shown")].toString());
            // The code is the first UTF-16 unit with at least four digits: € gives U+20AC, and a
            // space gives U+0020. toUpper is needed because arg writes hexadecimal digits in lower
            // case.
            QCOMPARE(u[QStringLiteral("typed_code")].toString(),
                     QStringLiteral("U+%1").arg(u[QStringLiteral("typed")].toString().at(0).unicode(), 4, 16, QLatin1Char('0')).toUpper());
            QCOMPARE(u[QStringLiteral("shown_code")].toString(),
                     QStringLiteral("U+%1").arg(u[QStringLiteral("shown")].toString().at(0).unicode(), 4, 16, QLatin1Char('0')).toUpper());
        }
        // With nothing to list, the joined text is empty and equals the empty column, so those
        // rows also prove that no entry is reported by mistake.
        QCOMPARE(listed.join(QStringLiteral("; ")), unshown);
    }

    void infoAsText()
    {
        const QString path = Document(QStringLiteral("A€/0000ff/0 | ¶2/00ff00/0"));
        const Result r = Run({QStringLiteral("info"), path});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Exit, 0);
        // The 8 bytes are 10 01 41 3F for the red part and 10 02 11 02 for the pause. The 4 cells
        // take 600 ms and the pause adds 2000 - 25, which makes 2.575 s. The board's question mark
        // 3F stands in for the €.
        QCOMPARE(QString::fromUtf8(r.Out), QStringLiteral("Characters: 4\n"
                                                          "Board string: 8 bytes\n"
                                                          "Cells on the board: 4\n"
                                                          "One pass: 2.575 s\n"
                                                          "Not shown as typed:\n"
                                                          "  2: \"€\" (U+20AC) shows as \"?\" (U+003F)\n"));
        // A no-break space shows as a space: only the codes tell them apart.
        const Result nbsp = Run({QStringLiteral("info"), Document(QStringLiteral("a\u00A0b/0000ff/0"), QStringLiteral("nbsp.rtf"))});
        QVERIFY2(nbsp.Out.endsWith("Not shown as typed:\n  2: \"\xC2\xA0\" (U+00A0) shows as \" \" (U+0020)\n"),
                 nbsp.Out.constData());
        // The other ending of the report, for a text with nothing to list. Two cells of 150 ms are
        // 0.300 s, always written with three decimals.
        const Result plain = Run({QStringLiteral("info"), Document(QStringLiteral("Ok/0000ff/0"), QStringLiteral("ok.rtf"))});
        QVERIFY2(plain.Out.endsWith("One pass: 0.300 s\nEvery character shows as typed.\n"), plain.Out.constData());
    }

    // Bad usage of send: one line, exit status 2, and nothing sent or written.
    void sendUsage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("message");
        // Replaced by a path in the temporary folder when the row runs, so that a file written by
        // mistake would turn up in the list at the end.
        const QString out = QStringLiteral("@out");
        QTest::newRow("no destination") << QStringList()
                                        << QByteArray("send needs a destination: --serial DEVICE, --tcp HOST:PORT or -o OUT");
        QTest::newRow("no file") << QStringList{QStringLiteral("@nofile"), QStringLiteral("-o"), out}
                                 << QByteArray("send needs a FILE");
        // h:1 is well formed, so the clash of destinations is the only fault in the row, and the
        // tool stops before it looks for a host or a device.
        QTest::newRow("two destinations")
            << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"), QStringLiteral("--tcp"), QStringLiteral("h:1")}
            << QByteArray("--serial and --tcp cannot be used together; choose one destination");
        QTest::newRow("file and tcp") << QStringList{QStringLiteral("-o"), out, QStringLiteral("--tcp"), QStringLiteral("h:1")}
                                      << QByteArray("-o and --tcp cannot be used together; choose one destination");
        // The document goes first so that --serial is the last argument; otherwise the path would
        // become its device name.
        QTest::newRow("serial without a device") << QStringList{QStringLiteral("@first"), QStringLiteral("--serial")}
                                                 << QByteArray("--serial needs a value: a device name");
        QTest::newRow("serial followed by an option")
            << QStringList{QStringLiteral("--serial"), QStringLiteral("--baud"), QStringLiteral("9600")}
            << QByteArray("--serial needs a device name, not the option \"--baud\"");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--port"), QStringLiteral("x")}
            << QByteArray("unknown option \"--port\"; send takes --serial, --tcp, -o, --baud, --parity, --stop-bits, "
                          "--flow, --dtr, --frame, --before, --after, --timeout");
        QTest::newRow("frame of another kind") << QStringList{QStringLiteral("-o"), out, QStringLiteral("--frame"), QStringLiteral("stx")}
                                               << QByteArray("--frame must be one of board, raw, not \"stx\"");
        QTest::newRow("frame without its kind") << QStringList{QStringLiteral("@first"), QStringLiteral("-o"), out, QStringLiteral("--frame")}
                                                << QByteArray("--frame needs a value: one of board, raw");
        QTest::newRow("bytes before our board's frame")
            << QStringList{QStringLiteral("-o"), out, QStringLiteral("--frame"), QStringLiteral("board"), QStringLiteral("--before"),
                           QStringLiteral("02")}
            << QByteArray("--before is for --frame raw only; our board's frame has no bytes around it");
        // An empty value still counts as giving the option. The rule asks whether --after is
        // there, not whether it holds any bytes.
        QTest::newRow("bytes after our board's frame, even none")
            << QStringList{QStringLiteral("--after"), QStringLiteral(""), QStringLiteral("-o"), out, QStringLiteral("--frame"),
                           QStringLiteral("board")}
            << QByteArray("--after is for --frame raw only; our board's frame has no bytes around it");
        // Just outside each end of the range is not needed: 300 and 1000000 are the common speeds
        // nearest to it that are refused.
        QTest::newRow("baud 300") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                                 QStringLiteral("--baud"), QStringLiteral("300")}
                                  << QByteArray("--baud must be a whole number from 1200 to 921600, not \"300\"");
        QTest::newRow("baud 1000000") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                                     QStringLiteral("--baud"), QStringLiteral("1000000")}
                                      << QByteArray("--baud must be a whole number from 1200 to 921600, not \"1000000\"");
        QTest::newRow("parity mark") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                                    QStringLiteral("--parity"), QStringLiteral("mark")}
                                     << QByteArray("--parity must be one of none, even, odd, not \"mark\"");
        QTest::newRow("stop bits 1.5") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                                      QStringLiteral("--stop-bits"), QStringLiteral("1.5")}
                                       << QByteArray("--stop-bits must be one of 1, 2, not \"1.5\"");
        QTest::newRow("flow rts") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                                 QStringLiteral("--flow"), QStringLiteral("rts")}
                                  << QByteArray("--flow must be one of none, hardware, software, not \"rts\"");
        QTest::newRow("dtr on") << QStringList{QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0"),
                                               QStringLiteral("--dtr"), QStringLiteral("on")}
                                << QByteArray("--dtr must be one of low, high, not \"on\"");
        // The value itself is valid; it is refused because nothing but a serial port has a speed.
        // The row below does the same for parity over TCP.
        QTest::newRow("baud without serial") << QStringList{QStringLiteral("-o"), out, QStringLiteral("--baud"), QStringLiteral("9600")}
                                             << QByteArray("--baud is for --serial only");
        QTest::newRow("parity with tcp") << QStringList{QStringLiteral("--tcp"), QStringLiteral("h:1"),
                                                        QStringLiteral("--parity"), QStringLiteral("even")}
                                         << QByteArray("--parity is for --serial only");
        // In turn: no port, an empty port, no host, port 0, one above the highest, a port with a
        // letter in it, an IPv6 address without its brackets, where the last colon could belong to
        // the address, and a bracketed address without a port.
        for (const char *tcp : {"board", "board:", ":4001", "board:0", "board:65536", "board:40x1", "::1:4001", "[::1]"})
            QTest::newRow(qPrintable(QStringLiteral("tcp %1").arg(QLatin1String(tcp))))
                << QStringList{QStringLiteral("--tcp"), QLatin1String(tcp)}
                << QStringLiteral("--tcp must be HOST:PORT with a port from 1 to 65535 ([ADDRESS]:PORT for IPv6), not \"%1\"")
                       .arg(QLatin1String(tcp))
                       .toUtf8();
        QTest::newRow("before not hexadecimal")
            << QStringList{QStringLiteral("-o"), out, QStringLiteral("--before"), QStringLiteral("STX")}
            << QByteArray("--before must be hexadecimal bytes such as 02 or \"1B 41\", at most 256 bytes, not \"STX\"");
        // A single digit at the end is refused, not padded to a byte, as there is no telling which
        // half is missing.
        QTest::newRow("after half a byte")
            << QStringList{QStringLiteral("-o"), out, QStringLiteral("--after"), QStringLiteral("1B 4")}
            << QByteArray("--after must be hexadecimal bytes such as 02 or \"1B 41\", at most 256 bytes, not \"1B 4\"");
        QTest::newRow("timeout 0") << QStringList{QStringLiteral("-o"), out, QStringLiteral("--timeout"), QStringLiteral("0")}
                                   << QByteArray("--timeout must be a whole number from 1 to 3600, not \"0\"");
    }

    void sendUsage()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, message);
        const QString path = Document(QStringLiteral("H/0000ff/0"));
        // Done for the whole list, so it does not matter where in the row the marker stands.
        options.replaceInStrings(QStringLiteral("@out"), FTemp->filePath(QStringLiteral("out.bin")));
        QStringList args{QStringLiteral("send")};
        // The same markers as in renderUsage: the document goes last unless the row asks for it
        // first or not at all.
        if (options.removeAll(QStringLiteral("@first")))
            args << path << options;
        else if (options.removeAll(QStringLiteral("@nofile")))
            args << options;
        else
            args << options << path;
        CheckUsageError(Run(args), message);
        // The document alone is left, so out.bin has not been created even in the rows where -o
        // itself was right.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("line.rtf")});
    }

#ifndef Q_OS_WIN
    void sendsToEachDestination_data()
    {
        QTest::addColumn<QString>("destination");
        // The names choose the branch in the test, where each destination needs a receiver of its
        // own kind.
        QTest::newRow("serial") << "serial";
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("file") << "file";
    }

    // A text with every colour, mode and a pause reaches each destination
    // byte for byte: the frame, what encode --raw writes, the frame.
    void sendsToEachDestination()
    {
        QFETCH(QString, destination);
        // The last letter is the Cyrillic Е, which looks like a Latin E but is 85 in code page
        // 866, so the text also has a byte above 7F to carry.
        const QString path = Document(QStringLiteral("A/0000ff/0 | B/00ff00/4 | C/00ffff/12 | D/0000ff/8 | ¶5/00ff00/0 | Е/00ffff/0"));
        const Result encoded = Run({QStringLiteral("encode"), QStringLiteral("--raw"), path});
        QCOMPARE(encoded.Exit, 0);
        // The board string is pinned before it is used as the expectation. Without that, an empty
        // string from encode and an empty text sent would agree.
        QCOMPARE(encoded.Out.toHex(' ').toUpper(), QByteArray("10 01 41 10 06 42 10 0B 43 10 0D 44 10 02 11 05 10 03 85"));
        const QByteArray expected = QByteArray::fromHex("02") + encoded.Out + QByteArray::fromHex("1B 41");
        // Lower case and no space here, against "1B 41" above: both ways of writing the two bytes
        // are accepted.
        const QStringList frame{QStringLiteral("--before"), QStringLiteral("02"), QStringLiteral("--after"), QStringLiteral("1b41")};

        QByteArray received;
        Result r;
        if (destination == QStringLiteral("serial")) {
            TPty pty;
            QVERIFY(pty.IsOpen());
            // Speed and parity are given to show that the options are accepted together with a
            // frame. A pseudo-terminal has no real line, so the bytes arrive the same at any
            // speed.
            r = Run(QStringList{QStringLiteral("send"), path, QStringLiteral("--serial"), pty.Name(), QStringLiteral("--baud"),
                                QStringLiteral("19200"), QStringLiteral("--parity"), QStringLiteral("even")}
                    + frame);
            received = pty.ReadToEnd();
            // The other side has been closed, so the tool let go of the port before it ended and
            // the next program can open it.
            QVERIFY2(pty.End(), "the port is still open");
        } else if (destination == QStringLiteral("tcp")) {
            QTcpServer server;
            // No port is named, so the system picks a free one, and the tests can run side by
            // side. serverPort is known only after this call.
            QVERIFY(server.listen(QHostAddress::LocalHost));
            // Run would block this thread, and the server could then not accept the connection or
            // read from it.
            r = RunServing(QStringList{QStringLiteral("send"), path, QStringLiteral("--tcp"),
                                       QStringLiteral("127.0.0.1:%1").arg(server.serverPort())}
                           + frame,
                           server, received);
        } else {
            const QString out = FTemp->filePath(QStringLiteral("out.bin"));
            r = Run(QStringList{QStringLiteral("send"), path, QStringLiteral("-o"), out} + frame);
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            received = file.readAll();
        }
        // Success is silent, and Err is compared first so that a failure shows its reason.
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(r.Exit, 0);
        // Compared as hexadecimal text because the bytes include control codes, which a failure
        // report could not show legibly.
        QCOMPARE(received.toHex(' '), expected.toHex(' '));
    }

    void sendFailures_data()
    {
        QTest::addColumn<QString>("failure");
        // "@port" stands for a number that is known only while the row runs.
        QTest::addColumn<QString>("message"); // the one line, up to the system's reason
        QTest::newRow("missing port") << "missing" << "Cannot send to port /dev/ttyNoSuchBoard: no such port (No such file or directory).";
        QTest::newRow("refused") << "refused" << "Cannot send to host 127.0.0.1:@port: connection refused (";
        // The 1 s is the value that the test gives to --timeout, so the two have to change
        // together.
        QTest::newRow("never reads") << "stalled" << "Cannot send to host 127.0.0.1:@port: the board stopped taking bytes: none went out for 1 s, ";
        QTest::newRow("file not written") << "file" << "Cannot send to file /nonexistent-folder/x.bin: the file was not written (";
        // The text cannot be encoded, so the message is the encoder's own and names no
        // destination.
        QTest::newRow("pause without its digit") << "pause" << "'B' is not a valid integer value.";
    }

    // Exit status 1 and one line naming the destination and the reason.
    void sendFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QString path = Document(QStringLiteral("Hi/0000ff/0"));
        QStringList to;
        // Declared outside the branches so that the listener is still there while the tool runs.
        std::unique_ptr<TLoopbackListener> listener;
        if (failure == QStringLiteral("missing")) {
            to = {QStringLiteral("--serial"), QStringLiteral("/dev/ttyNoSuchBoard")};
        } else if (failure == QStringLiteral("refused")) {
            int port = 0;
            {
                // The server lives only for this block. It obtains a free port from the system and
                // gives it up again, so the tool meets a port on which the connection is refused.
                QTcpServer gone;
                QVERIFY(gone.listen(QHostAddress::LocalHost));
                port = gone.serverPort();
            }
            to = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)};
            message.replace(QStringLiteral("@port"), QString::number(port));
        } else if (failure == QStringLiteral("stalled")) {
            // A large text for a server with a small receive buffer that never reads.
            listener = std::make_unique<TLoopbackListener>(16, 2048);
            path = FTemp->filePath(QStringLiteral("large.txt"));
            QFile large(path);
            QVERIFY(large.open(QIODevice::WriteOnly));
            // The text has to be larger than all that the two ends buffer between them; a short
            // one would vanish into the buffers and the tool would see a success.
            large.write(QByteArray(300000, 'x'));
            large.close();
            to = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(listener->Port()), QStringLiteral("--timeout"),
                  QStringLiteral("1")};
            message.replace(QStringLiteral("@port"), QString::number(listener->Port()));
        } else if (failure == QStringLiteral("file")) {
            to = {QStringLiteral("-o"), QStringLiteral("/nonexistent-folder/x.bin")};
        } else {
            // Writes line.rtf anew: the pause marker is followed by B instead of a digit. The
            // destination is a good one, so the text is the only fault.
            path = Document(QStringLiteral("A¶B/0000ff/0"));
            to = {QStringLiteral("-o"), FTemp->filePath(QStringLiteral("out.bin"))};
        }
        const Result r = Run(QStringList{QStringLiteral("send"), path} + to);
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Out, QByteArray());
        // Only the beginning is fixed, since the rest is the system's reason and may differ in its
        // wording.
        QVERIFY2(r.Err.startsWith(message.toUtf8()), r.Err.constData());
        // Together the two conditions say that the message is a single line that ends as a
        // sentence.
        QVERIFY2(r.Err.endsWith(".\n") && r.Err.count('\n') == 1, r.Err.constData());
        // The file branch with a bad text must not leave an empty out.bin behind. In the other
        // rows nothing names that file.
        QVERIFY(!QFile::exists(FTemp->filePath(QStringLiteral("out.bin"))));
    }

    void sendToOurBoard_data()
    {
        using T = TFakeBoard::TText;
        QTest::addColumn<QString>("destination");
        // Milliseconds until the board answers after it is opened; -1 stands for a board that
        // never does.
        QTest::addColumn<int>("boot");
        // The longest board string that the board says it takes, in bytes.
        QTest::addColumn<int>("longest");
        // The enumerations travel as int, which Qt Test can store and print without registering
        // the types, and are cast back in the test.
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("exit");
        // The one line on the standard error after "Cannot send to DESTINATION: ".
        QTest::addColumn<QString>("message");
        QTest::newRow("serial: taken") << "serial" << 0 << 504 << int(T::Take) << 0 << 0 << "";
        QTest::newRow("serial: taken after a reset") << "serial" << 1500 << 504 << int(T::Take) << 0 << 0 << "";
        QTest::newRow("tcp: taken") << "tcp" << 0 << 504 << int(T::Take) << 0 << 0 << "";
        // A file cannot answer, so the columns that describe the board are not used in this row,
        // and success means that the frame has been written.
        QTest::newRow("file: the frame written") << "file" << 0 << 504 << int(T::Take) << 0 << 0 << "";
        // The reason is the number that the board sends, and the message is the tool's wording for
        // it. The text did reach the board, unlike in the row for the text that is too long.
        QTest::newRow("serial: refused, not stored")
            << "serial" << 0 << 504 << int(T::Refuse) << 6 << 1
            << "the board refused the text: it could not store the text in its memory; it goes on showing its previous text.";
        QTest::newRow("tcp: refused, bad check")
            << "tcp" << 0 << 504 << int(T::Refuse) << 1 << 1
            << "the board refused the text: the frame arrived garbled, its check does not match; it goes on showing its "
               "previous text.";
        // The limit is set to 10 for a string of 19 bytes, so the tool has to ask the board first
        // and then keep the text back.
        QTest::newRow("serial: too long for the board")
            << "serial" << 0 << 10 << int(T::Take) << 0 << 1
            << "the text is too long for the board: its board string has 19 bytes, the board takes at most 10; the text "
               "was not sent.";
        // 1 s, 200 ms and 4 ms a byte, and over TCP the frame's 25 bytes on
        // the board's line at 9600 baud, which the adapter passes on.
        QTest::newRow("tcp: no answer to the text")
            << "tcp" << 0 << 504 << int(T::Silent) << 0 << 1 << "the board did not confirm the text within 1.4 s of its last byte.";
        // The limit here is for the ping that comes before the text, so the board never gets a
        // text frame.
        QTest::newRow("serial: nobody answers")
            << "serial" << -1 << 504 << int(T::Take) << 0 << 1 << "the board does not answer: no answer to a ping within 4 s.";
    }

    // --frame board: exit status 0 only when the board took the text, and
    // otherwise 1 with one line that names the destination and the board's
    // reason.
    void sendToOurBoard()
    {
        QFETCH(QString, destination);
        QFETCH(int, boot);
        QFETCH(int, longest);
        QFETCH(int, text);
        QFETCH(int, reason);
        QFETCH(int, exit);
        QFETCH(QString, message);
        const QString path = Document(QStringLiteral("A/0000ff/0 | B/00ff00/4 | C/00ffff/12 | D/0000ff/8 | ¶5/00ff00/0 | Е/00ffff/0"));
        // Written out as bytes and not taken from encode, so what the board receives is compared
        // with a fixed value. It is 19 bytes long.
        const QByteArray board = QByteArray::fromHex("10 01 41 10 06 42 10 0B 43 10 0D 44 10 02 11 05 10 03 85");
        TFakeBoard::TScript script;
        script.BootMilliseconds = boot;
        // Set only for the row with a real boot time; the rows with 0 and -1 leave it off.
        script.Ready = boot > 0;
        script.Longest = quint16(longest);
        script.Text = TFakeBoard::TText(text);
        script.Reason = BoardFrame::TReason(reason);
        // The terminal and the server are declared before fake, so they are destroyed after the
        // board that was made on top of them. The terminal exists in every row, but only the
        // serial ones use it.
        TPty pty;
        QTcpServer server;
        std::unique_ptr<TFakeBoard> fake;
        QStringList to;
        QString named;
        const QString out = FTemp->filePath(QStringLiteral("out.bin"));
        if (destination == QStringLiteral("serial")) {
            fake = std::make_unique<TFakeBoard>(pty, script);
            to = {QStringLiteral("--serial"), pty.Name()};
            named = QStringLiteral("port ") + pty.Name();
        } else if (destination == QStringLiteral("tcp")) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            fake = std::make_unique<TFakeBoard>(server, script);
            to = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort())};
            named = QStringLiteral("host 127.0.0.1:%1").arg(server.serverPort());
        } else {
            // No board is made and named stays empty, as the one row for a file succeeds and has
            // no message to name a destination.
            to = {QStringLiteral("-o"), out};
        }
        // The board answers from this thread's event loop, so the run has to keep that loop going.
        const Result r = RunBeside(QStringList{QStringLiteral("send"), path, QStringLiteral("--frame"), QStringLiteral("board")} + to);
        QCOMPARE(r.Out, QByteArray());
        if (exit == 0) {
            QCOMPARE(r.Err, QByteArray());
        } else {
            QCOMPARE(QString::fromUtf8(r.Err), QStringLiteral("Cannot send to %1: %2\n").arg(named, message));
        }
        QCOMPARE(r.Exit, exit);
        // What the board got: the text frame, once, or nothing.
        const bool taken = exit == 0 || text == int(TFakeBoard::TText::Refuse) || text == int(TFakeBoard::TText::Silent);
        // The list must have exactly one entry, so a text that was sent a second time after a
        // refusal or a missing answer would fail here.
        if (fake)
            QCOMPARE(fake->Texts, taken ? QList<QByteArray>{board} : QList<QByteArray>());
        else
            QCOMPARE(ReadFile(out).toHex(' '), QByteArray("1e 54 13 00 ") + board.toHex(' ') + " 4e 55");
    }

    // A port the user may not open names the group that may: run as an
    // unprivileged user, as root opens anything.
    void sendNotPermitted()
    {
        QTemporaryDir dir(QStringLiteral("/tmp/lumo-denied-XXXXXX"));
        QVERIFY(dir.isValid());
        // A QTemporaryDir is open to its owner alone. The other user needs to read and enter this
        // one, or the tool would fail at the folder and never come to the port.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString device = dir.filePath(QStringLiteral("ttyS9"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An ordinary file stands in for the device. It is readable and writable for its owner
        // only, which is enough to refuse another user.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString text = dir.filePath(QStringLiteral("line.txt"));
        QFile line(text);
        QVERIFY(line.open(QIODevice::WriteOnly));
        line.write("Hi");
        line.close();
        // The document, unlike the port, has to be readable for the other user, so that the port
        // is the one thing that is denied.
        QVERIFY(line.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther));

        QStringList args{QStringLiteral("send"), text, QStringLiteral("--serial"), device};
        QString program = QStringLiteral(LUMO_CLI);
        // Permission bits do not hold back root, so a test run by root has to hand the tool over
        // to another user.
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("no setpriv to run as an unprivileged user");
            args.prepend(program);
            // Clearing the groups matters as much as the new user: a group kept from root could
            // still open the file. "--" ends the options of setpriv, so those after it belong to
            // lumo-cli.
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), QStringLiteral("--")}
                   + args;
            program = setpriv;
        } else {
            // Here the user who runs the test owns the file, so the owner's permissions have to go
            // as well.
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The system's reason is compared in English at the end of the message.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // A folder of its own for Qt's runtime files, which the other user may write.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        p.setProcessEnvironment(env);
        p.start(program, args);
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = TextLines(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        // The name of the group lies between this beginning and the ending checked next. It
        // differs between systems, so it is left out of both.
        QVERIFY2(err.startsWith(QStringLiteral("Cannot send to port %1: no access to the port; add the user to the group ")
                                    .arg(device)
                                    .toUtf8()),
                 err.constData());
        QVERIFY2(err.endsWith("(Permission denied).\n"), err.constData());
    }
#endif

private:
    // Held by pointer so that init can replace the folder for each row. The last one is deleted
    // along with the test object.
    std::unique_ptr<QTemporaryDir> FTemp;
};

// Unlike the tool, this process makes TRichEdit controls and images of its own, so it takes the
// main function that sets up an application for the GUI modules in use.
QTEST_MAIN(TestLumoCli)
#include "tst_LumoCli.moc"
