// The connection to a physical board: its frames as typed, and the settings
// that keep it between runs.
#include "link/BoardConnection.h"
#include "platform/Settings.h"
#include "tests/platform/OwnWords.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

// Checks how a board connection reads hexadecimal text, is saved and loaded, builds the bytes it
// sends, and names its destination. Every settings test goes through OpenSettings, which
// initTestCase points into a temporary folder and init empties before each test function and data
// row, so no test depends on the order of the others. The slots ending in _data fill the tables
// whose rows QFETCH reads in the slot of the same name. Saving and loading use separate settings
// objects, so the values have to pass through storage and not just through one object.
class TBoardConnectionTest : public QObject
{
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes, so it outlasts every test that writes
    // there.
    QTemporaryDir FConfig;

private Q_SLOTS:
    // Runs once, before the first test. QSettings::setPath affects only settings objects created
    // after it, so this must come before any OpenSettings.
    void initTestCase()
    {
        QVERIFY(FConfig.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    }

    // Qt Test calls this before every data row too. Without it a Frame key left by one KeptFrame
    // row would still be there for a row that needs it missing. On the first call there may be no
    // file; the false that remove then returns is ignored.
    void init() { QFile::remove(OpenSettings()->fileName()); }

    void HexBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Compared only where valid is true; the rows that must fail carry an empty array just to
        // fill the column.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("spaces only") << "  \t " << true << QByteArray();
        QTest::newRow("one byte") << "02" << true << QByteArray("\x02");
        QTest::newRow("two bytes") << "1B 41" << true << QByteArray("\x1B\x41");
        QTest::newRow("run of bytes, lower case") << "1b41ff" << true << QByteArray("\x1B\x41\xFF");
        QTest::newRow("spaces around") << "  02   03 " << true << QByteArray("\x02\x03");
        QTest::newRow("half a byte") << "2" << false << QByteArray();
        // Three digits make one byte and a half: the whole text is refused, the good 1B is not
        // kept.
        QTest::newRow("odd digits in a word") << "1B4" << false << QByteArray();
        QTest::newRow("not hexadecimal") << "1G" << false << QByteArray();
        QTest::newRow("0x prefix") << "0x02" << false << QByteArray();
        QTest::newRow("comma") << "02,03" << false << QByteArray();
        QTest::newRow("letters") << "STX" << false << QByteArray();
        QTest::newRow("Cyrillic") << "АБ" << false << QByteArray();
        // The longest text accepted: 256 bytes, here 768 characters with a trailing space. The row
        // below has one byte more and must fail. The expected bytes are built by count, because a
        // QByteArray made from a plain C string would stop at the first zero.
        QTest::newRow("256 bytes") << QString(QStringLiteral("00 ")).repeated(256) << true << QByteArray(256, '\0');
        QTest::newRow("257 bytes") << QString(QStringLiteral("00 ")).repeated(257) << false << QByteArray();
    }

    void HexBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> parsed = ParseHexBytes(text);
        // A failed QCOMPARE leaves the function, so parsed is not dereferenced below when it holds
        // nothing. The optional also keeps "valid but empty" apart from "not valid", which an
        // empty array alone could not.
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, bytes);
            // The text made from the bytes must parse back to them. Its own spacing and letter
            // case are not compared, so "1b41ff" may come out written differently.
            QCOMPARE(ParseHexBytes(HexBytesText(bytes)), parsed);
        }
    }

    // A new connection talks to our board.
    void NothingSetAtFirst()
    {
        const TBoardConnection c = LoadBoardConnection(*OpenSettings());
        QVERIFY(!c.IsSet());
        // Shows only that loading from nothing equals a fresh object. The lines below pin the
        // defaults themselves, which could otherwise change on both sides unnoticed.
        QCOMPARE(c, TBoardConnection());
        QCOMPARE(c.Baud, 9600);
        QVERIFY(c.DtrLow);
        QCOMPARE(c.Frame, TBoardConnection::TFrame::Board);
    }

    void RoundTrip_data()
    {
        // The enums travel as int, a type Qt's metatype system already knows, and are cast back in
        // the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("frame");
        using F = TBoardConnection::TFrame;
        QTest::newRow("serial, our board") << int(TBoardConnection::TKind::Serial) << int(F::Board);
        QTest::newRow("serial, the string alone") << int(TBoardConnection::TKind::Serial) << int(F::Raw);
        QTest::newRow("tcp, our board") << int(TBoardConnection::TKind::Tcp) << int(F::Board);
        QTest::newRow("tcp, the string alone") << int(TBoardConnection::TKind::Tcp) << int(F::Raw);
        QTest::newRow("file, our board") << int(TBoardConnection::TKind::File) << int(F::Board);
        QTest::newRow("file, the string alone") << int(TBoardConnection::TKind::File) << int(F::Raw);
    }

    // Every field comes back from the file in the configuration folder.
    void RoundTrip()
    {
        QFETCH(int, kind);
        QFETCH(int, frame);
        // The fields get values unlike their defaults (1200 against 9600 baud, two stop bits
        // against one, DtrLow false against true), so one lost in saving or loading shows up. All
        // are filled whatever the kind, so a serial connection must keep its host and file name
        // too. For Frame the Board rows are the telling ones: a kept connection without that key
        // loads as Raw.
        TBoardConnection c;
        c.Kind = TBoardConnection::TKind(kind);
        c.Frame = TBoardConnection::TFrame(frame);
        c.Port = QStringLiteral("/dev/ttyUSB1");
        c.Baud = 1200;
        c.Parity = TBoardConnection::TParity::Odd;
        c.StopBits = 2;
        c.Flow = TBoardConnection::TFlow::Software;
        c.DtrLow = false;
        c.Host = QStringLiteral("board.local");
        c.TcpPort = 4001;
        c.FileName = QStringLiteral("/media/card/line.bin");
        c.Before = QByteArray("\x1B\x41");
        c.After = QByteArray("\x03");
        QVERIFY(SaveBoardConnection(*OpenSettings(), c));
        // Proves that the redirection in initTestCase works and the user's own settings are not
        // the ones being written.
        QVERIFY(QFile::exists(FConfig.filePath(QStringLiteral("lumo/lumo.ini"))));
        const TBoardConnection back = LoadBoardConnection(*OpenSettings());
        QCOMPARE(back, c);
        QVERIFY(back.IsSet());
    }

    // A hand-edited file: values out of range fall back to their defaults; a
    // frame that is no hexadecimal leaves the connection unset, to be asked again.
    void BadValuesInTheFile()
    {
        {
            // The block lets go of these settings before the load below opens them again; a
            // QSettings writes its pending changes when destroyed.
            const auto s = OpenSettings();
            s->beginGroup(QStringLiteral("Board"));
            s->setValue(QStringLiteral("Connection"), QStringLiteral("serial"));
            s->setValue(QStringLiteral("SerialPort"), QStringLiteral("/dev/ttyS0"));
            s->setValue(QStringLiteral("Baud"), QStringLiteral("fast"));
            s->setValue(QStringLiteral("Parity"), QStringLiteral("mark"));
            s->setValue(QStringLiteral("StopBits"), 3);
            s->setValue(QStringLiteral("FlowControl"), QStringLiteral("dsr"));
            // Above 65535, the highest TCP port; it loads as 0. The connection still counts as
            // set, because a serial line does not need it.
            s->setValue(QStringLiteral("TcpPort"), 70000);
        }
        TBoardConnection c = LoadBoardConnection(*OpenSettings());
        QVERIFY(c.IsSet());
        QCOMPARE(c.Baud, 9600);
        QCOMPARE(c.Parity, TBoardConnection::TParity::None);
        QCOMPARE(c.StopBits, 1);
        QCOMPARE(c.Flow, TBoardConnection::TFlow::None);
        QCOMPARE(c.TcpPort, 0);

        // Names the same group as beginGroup did above, and adds to the values already there. The
        // connection becomes unset, yet its port is still loaded.
        OpenSettings()->setValue(QStringLiteral("Board/Before"), QStringLiteral("STX"));
        c = LoadBoardConnection(*OpenSettings());
        QVERIFY(!c.IsSet());
        QCOMPARE(c.Port, QStringLiteral("/dev/ttyS0"));
    }

    void KeptFrame_data()
    {
        QTest::addColumn<QString>("connection"); // "" for none kept
        QTest::addColumn<QVariant>("frame");     // invalid: the key is missing
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("expected");
        using F = TBoardConnection::TFrame;
        QTest::newRow("kept before the choice existed: raw") << "serial" << QVariant() << true << int(F::Raw);
        QTest::newRow("kept tcp before the choice existed: raw") << "tcp" << QVariant() << true << int(F::Raw);
        QTest::newRow("kept as board") << "serial" << QVariant(QStringLiteral("board")) << true << int(F::Board);
        QTest::newRow("kept as raw") << "file" << QVariant(QStringLiteral("raw")) << true << int(F::Raw);
        QTest::newRow("nothing kept: board") << "" << QVariant() << false << int(F::Board);
        QTest::newRow("an unknown choice: asked again") << "serial" << QVariant(QStringLiteral("frame")) << false
                                                      << int(F::Board);
        // The stored word is matched with its case: "RAW" is as unknown as "frame", and both load
        // as Board but unset.
        QTest::newRow("a choice in capitals: asked again") << "serial" << QVariant(QStringLiteral("RAW")) << false
                                                         << int(F::Board);
    }

    // What a kept connection sends: the choice, or, kept by an earlier
    // version without it, what it sent then; a choice that cannot be read
    // leaves the connection to be asked for again.
    void KeptFrame()
    {
        QFETCH(QString, connection);
        QFETCH(QVariant, frame);
        QFETCH(bool, set);
        QFETCH(int, expected);
        {
            const auto s = OpenSettings();
            s->beginGroup(QStringLiteral("Board"));
            if (!connection.isEmpty()) {
                // The keys of all three kinds are written together, so the same lines serve the
                // serial, tcp and file rows.
                s->setValue(QStringLiteral("Connection"), connection);
                s->setValue(QStringLiteral("SerialPort"), QStringLiteral("/dev/ttyUSB0"));
                s->setValue(QStringLiteral("Host"), QStringLiteral("board.local"));
                s->setValue(QStringLiteral("TcpPort"), 4001);
                s->setValue(QStringLiteral("File"), QStringLiteral("/tmp/line.bin"));
                s->setValue(QStringLiteral("Before"), QStringLiteral("02"));
            }
            // An invalid QVariant must not be stored: the key would then exist, and the row is
            // about a key that is missing.
            if (frame.isValid())
                s->setValue(QStringLiteral("Frame"), frame);
        }
        const TBoardConnection c = LoadBoardConnection(*OpenSettings());
        QCOMPARE(c.IsSet(), set);
        QCOMPARE(int(c.Frame), expected);
        if (set)
            QCOMPARE(c.Before, QByteArray("\x02"));
    }

    void Wire_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<QByteArray>("board");
        QTest::addColumn<QByteArray>("wire");
        using F = TBoardConnection::TFrame;
        const QByteArray text = QByteArray::fromHex("10 01 41 42");
        QTest::newRow("raw: before, the string, after") << int(F::Raw) << text << QByteArray::fromHex("02 10 01 41 42 1B 41");
        // Start, kind T, length 4 low first, the payload, CRC-16/CCITT-FALSE
        // of kind, length and payload, high first (worked out apart).
        QTest::newRow("board: the text frame, nothing around it")
            << int(F::Board) << text << QByteArray::fromHex("1E 54 04 00 10 01 41 42 A6 D2");
        // 256 is 0x0100, sent as 00 01, so a length cut to one byte would show here.
        QTest::newRow("board: a string of 256 bytes, length's high byte 1")
            << int(F::Board) << QByteArray(256, 'A') << QByteArray::fromHex("1E 54 00 01") + QByteArray(256, 'A') + QByteArray::fromHex("50 18");
        // 65530 bytes plus 6 around them make 65536, one more than a 16-bit size can hold. The
        // result is empty, not a shortened frame.
        QTest::newRow("board: one byte too long for any frame") << int(F::Board) << QByteArray(0xFFFF - 5, 'A')
                                                                << QByteArray();
    }

    // What goes out for a board string.
    void Wire()
    {
        QFETCH(int, frame);
        QFETCH(QByteArray, board);
        QFETCH(QByteArray, wire);
        TBoardConnection c;
        c.Frame = TBoardConnection::TFrame(frame);
        // Set for every row, so the board rows also show that Before and After stay out of a
        // frame. Kind is left at its default; the bytes do not depend on it here.
        c.Before = QByteArray::fromHex("02");
        c.After = QByteArray::fromHex("1B 41");
        // Compared as spaced hexadecimal so that a failure prints readable bytes.
        QCOMPARE(c.Wire(board).toHex(' '), wire.toHex(' '));
    }

    // The longest board string a frame holds goes whole.
    void WireAsLongAsAFrameHolds()
    {
        TBoardConnection c;
        // 65529 bytes, or 0xFFF9, which gives the length bytes F9 FF below; with the 6 around them
        // the frame is exactly 65535. The frame choice is left at its default, Board. The two
        // check bytes at the end are not compared.
        const QByteArray board(0xFFFF - 6, 'A');
        const QByteArray got = c.Wire(board);
        QCOMPARE(got.size(), 0xFFFF);
        QCOMPARE(got.left(4), QByteArray::fromHex("1E 54 F9 FF"));
        QCOMPARE(got.mid(4, board.size()), board);
    }

    void Destinations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        using K = TBoardConnection::TKind;
        QTest::newRow("serial") << int(K::Serial) << "" << "порт /dev/ttyUSB0" << "port /dev/ttyUSB0";
        QTest::newRow("tcp") << int(K::Tcp) << "board.local" << "узел board.local:4001" << "host board.local:4001";
        // Square brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("tcp IPv6") << int(K::Tcp) << "::1" << "узел [::1]:4001" << "host [::1]:4001";
        QTest::newRow("file") << int(K::File) << "" << "файл /tmp/x.bin" << "file /tmp/x.bin";
        QTest::newRow("none") << int(K::None) << "" << "табло не выбрано" << "no board";
    }

    void Destinations()
    {
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        // Every destination is filled in, so Kind alone decides which of them is named.
        TBoardConnection c;
        c.Kind = TBoardConnection::TKind(kind);
        c.Port = QStringLiteral("/dev/ttyUSB0");
        c.Host = host;
        c.TcpPort = 4001;
        c.FileName = QStringLiteral("/tmp/x.bin");
        // Passed as a lambda so that the text is made inside InRussian or InEnglish; a string
        // built beforehand would be the same for both.
        QCOMPARE(InRussian([&] { return c.Destination(); }), russian);
        QCOMPARE(InEnglish([&] { return c.Destination(); }), english);
    }
};

QTEST_MAIN(TBoardConnectionTest)
#include "tst_BoardConnection.moc"
