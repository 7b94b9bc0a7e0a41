// The editor's command line: what lumo makes of its arguments, and lumo
// itself answering --help, --version and a wrong option without a display.
#include "app/LumoArguments.h"

#include <QProcess>
#include <QTest>

// Parse checks the parser by a direct call, and AnswersWithoutADisplay checks the built program
// through its exit status and both output streams. The refusal of -x is in both: the parser gives
// the bare message, the program puts its name before it and a hint after it.
class TestLumoArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("action"); // "run", "help", "version" or "refused"
        QTest::addColumn<QString>("result"); // the file, or the message of a refusal
        QTest::newRow("nothing: a new text") << QStringList() << "run" << "";
        QTest::newRow("a file") << QStringList{"line.rtf"} << "run" << "line.rtf";
        QTest::newRow("a file named after --") << QStringList{"--", "-odd-name.rtf"} << "run" << "-odd-name.rtf";
        QTest::newRow("-- itself after --") << QStringList{"--", "--"} << "run" << "--";
        QTest::newRow("help") << QStringList{"--help"} << "help" << "";
        QTest::newRow("short help") << QStringList{"-h"} << "help" << "";
        QTest::newRow("version") << QStringList{"--version"} << "version" << "";
        // The file seen before --help stays in the result, so File is line.rtf although the action
        // is help.
        QTest::newRow("help wins over a file") << QStringList{"line.rtf", "--help"} << "help" << "line.rtf";
        QTest::newRow("help after -- is a file") << QStringList{"--", "--help"} << "run" << "--help";
        QTest::newRow("Qt's option and its value passed over")
            << QStringList{"-platform", "offscreen", "line.rtf"} << "run" << "line.rtf";
        // fusion goes with --style as its value and --reverse stands alone, so no argument is left
        // to be a file and File stays empty.
        QTest::newRow("Qt's option with two dashes") << QStringList{"--style", "fusion", "--reverse"} << "run" << "";
        QTest::newRow("Qt's option with its value joined") << QStringList{"-style=fusion", "a.rtf"} << "run" << "a.rtf";
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << "refused" << "unknown option \"-x\"; lumo takes --help, --version or a FILE";
        QTest::newRow("unknown long option before a file")
            << QStringList{"--bogus", "line.rtf"} << "refused"
            << "unknown option \"--bogus\"; lumo takes --help, --version or a FILE";
        // A joined value is accepted for some of Qt's options and not for others: -style=fusion
        // passes in a row above, -platform=xcb is refused whole.
        QTest::newRow("a name with = is no Qt option")
            << QStringList{"-platform=xcb"} << "refused"
            << "unknown option \"-platform=xcb\"; lumo takes --help, --version or a FILE";
        QTest::newRow("Qt's option without its value") << QStringList{"-style"} << "refused" << "-style needs a value";
        QTest::newRow("two files") << QStringList{"a.rtf", "b.rtf"} << "refused"
                                   << "lumo opens one file, but \"b.rtf\" is a second one after \"a.rtf\"";
        QTest::newRow("empty name") << QStringList{""} << "refused" << "lumo needs a FILE, not an empty name";
    }

    void Parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, action);
        QFETCH(QString, result);
        try {
            const TLumoArguments parsed = ParseLumoArguments(args);
            // The order must follow the values of the Action enumeration, whose number is the
            // index here. No entry reads "refused", so a row that expects a refusal fails at the
            // comparison below if the parser returns instead of throwing.
            const QString names[] = {QStringLiteral("run"), QStringLiteral("help"), QStringLiteral("version")};
            QCOMPARE(names[int(parsed.Action)], action);
            QCOMPARE(parsed.File, result);
        } catch (const TUsageError &e) {
            // A refusal in a row that expects another action fails here, and the report shows both
            // actions.
            QCOMPARE(QStringLiteral("refused"), action);
            QCOMPARE(e.Message(), result);
        }
    }

    // Run as a user runs it, with no display, whatever platform the
    // environment names: the answers come before any window is made.
    void AnswersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("platform"); // "" for none named
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QByteArray refused = "lumo: unknown option \"-x\"; lumo takes --help, --version or a FILE"
                                   " (see \"lumo --help\")\n";
        // Four platforms with three commands each give twelve rows. The last platform is a list of
        // plugins, which Qt tries in turn.
        for (const char *platform : {"", "xcb", "wayland", "xcb;wayland"}) {
            QTest::addRow("--help, platform \"%s\"", platform)
                << platform << QStringList{"--help"} << 0 << QByteArray(LumoUsage) << QByteArray();
            QTest::addRow("--version, platform \"%s\"", platform)
                << platform << QStringList{"--version"} << 0 << QByteArray("lumo " LUMO_VERSION "\n") << QByteArray();
            QTest::addRow("-x, platform \"%s\"", platform)
                << platform << QStringList{"-x"} << 2 << QByteArray() << refused;
        }
    }

    void AnswersWithoutADisplay()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An unset variable differs from one set to an empty text, so the empty platform removes
        // it; this also takes away a value inherited from the shell that runs the test.
        if (platform.isEmpty())
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMO_EDITOR), args);
        // False after 30 seconds and also when the program could not be started.
        QVERIFY(p.waitForFinished(30000));
        // An exit code has a meaning only after a normal exit, so a crash is ruled out before the
        // code is compared.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Windows ends the lines of text with CR LF.
        QByteArray shownErr = p.readAllStandardError();
        QByteArray shownOut = p.readAllStandardOutput();
#ifdef Q_OS_WIN
        shownErr.replace("\r\n", "\n");
        shownOut.replace("\r\n", "\n");
#endif
        // The error text is compared before the exit code, so that a program that fails shows its
        // own explanation in the report.
        QCOMPARE(shownErr, err);
        QCOMPARE(shownOut, out);
        QCOMPARE(p.exitCode(), exit);
    }
};

// The test makes no window, so a core application without a display is enough for it too.
QTEST_GUILESS_MAIN(TestLumoArguments)
#include "tst_LumoArguments.moc"
