// The connection to a physical board: its frames as typed, and the settings
// that keep it between runs.
#include "platform/BoardConnection.h"
#include "platform/Settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TBoardConnectionTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FConfig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfig.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    }

    void init() { QFile::remove(OpenSettings()->fileName()); }

    void HexBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("spaces only") << "  \t " << true << QByteArray();
        QTest::newRow("one byte") << "02" << true << QByteArray("\x02");
        QTest::newRow("two bytes") << "1B 41" << true << QByteArray("\x1B\x41");
        QTest::newRow("run of bytes, lower case") << "1b41ff" << true << QByteArray("\x1B\x41\xFF");
        QTest::newRow("spaces around") << "  02   03 " << true << QByteArray("\x02\x03");
        QTest::newRow("half a byte") << "2" << false << QByteArray();
        QTest::newRow("odd digits in a word") << "1B4" << false << QByteArray();
        QTest::newRow("not hexadecimal") << "1G" << false << QByteArray();
        QTest::newRow("0x prefix") << "0x02" << false << QByteArray();
        QTest::newRow("comma") << "02,03" << false << QByteArray();
        QTest::newRow("letters") << "STX" << false << QByteArray();
        QTest::newRow("Cyrillic") << "АБ" << false << QByteArray();
        QTest::newRow("256 bytes") << QString(QStringLiteral("00 ")).repeated(256) << true << QByteArray(256, '\0');
        QTest::newRow("257 bytes") << QString(QStringLiteral("00 ")).repeated(257) << false << QByteArray();
    }

    void HexBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> parsed = ParseHexBytes(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, bytes);
            QCOMPARE(ParseHexBytes(HexBytesText(bytes)), parsed);
        }
    }

    void NothingSetAtFirst()
    {
        const TBoardConnection c = LoadBoardConnection(*OpenSettings());
        QVERIFY(!c.IsSet());
        QCOMPARE(c, TBoardConnection());
        QCOMPARE(c.Baud, 9600);
        QVERIFY(c.DtrLow);
    }

    void RoundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("serial") << int(TBoardConnection::TKind::Serial);
        QTest::newRow("tcp") << int(TBoardConnection::TKind::Tcp);
        QTest::newRow("file") << int(TBoardConnection::TKind::File);
    }

    // Every field comes back from the file in the configuration folder.
    void RoundTrip()
    {
        QFETCH(int, kind);
        TBoardConnection c;
        c.Kind = TBoardConnection::TKind(kind);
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
            const auto s = OpenSettings();
            s->beginGroup(QStringLiteral("Board"));
            s->setValue(QStringLiteral("Connection"), QStringLiteral("serial"));
            s->setValue(QStringLiteral("SerialPort"), QStringLiteral("/dev/ttyS0"));
            s->setValue(QStringLiteral("Baud"), QStringLiteral("fast"));
            s->setValue(QStringLiteral("Parity"), QStringLiteral("mark"));
            s->setValue(QStringLiteral("StopBits"), 3);
            s->setValue(QStringLiteral("FlowControl"), QStringLiteral("dsr"));
            s->setValue(QStringLiteral("TcpPort"), 70000);
        }
        TBoardConnection c = LoadBoardConnection(*OpenSettings());
        QVERIFY(c.IsSet());
        QCOMPARE(c.Baud, 9600);
        QCOMPARE(c.Parity, TBoardConnection::TParity::None);
        QCOMPARE(c.StopBits, 1);
        QCOMPARE(c.Flow, TBoardConnection::TFlow::None);
        QCOMPARE(c.TcpPort, 0);

        OpenSettings()->setValue(QStringLiteral("Board/Before"), QStringLiteral("STX"));
        c = LoadBoardConnection(*OpenSettings());
        QVERIFY(!c.IsSet());
        QCOMPARE(c.Port, QStringLiteral("/dev/ttyS0"));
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
        QTest::newRow("tcp IPv6") << int(K::Tcp) << "::1" << "узел [::1]:4001" << "host [::1]:4001";
        QTest::newRow("file") << int(K::File) << "" << "файл /tmp/x.bin" << "file /tmp/x.bin";
    }

    void Destinations()
    {
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        TBoardConnection c;
        c.Kind = TBoardConnection::TKind(kind);
        c.Port = QStringLiteral("/dev/ttyUSB0");
        c.Host = host;
        c.TcpPort = 4001;
        c.FileName = QStringLiteral("/tmp/x.bin");
        QCOMPARE(c.Destination(), russian);
        QCOMPARE(c.DestinationEnglish(), english);
    }
};

QTEST_MAIN(TBoardConnectionTest)
#include "tst_BoardConnection.moc"
