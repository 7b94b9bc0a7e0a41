// The link to a physical board over real parts: a pseudo-terminal as the
// serial line, servers on the loopback address, files.
#include "platform/BoardLink.h"
#include "tests/platform/BoardPeers.h"
#include "tests/platform/LockedFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {

// A board string with every colour and mode and a pause, as the encoder
// writes it, and a frame around it.
const QByteArray Board = QByteArray::fromHex("10 01 41 10 06 42 10 0B 43 10 0F 44 11 05 10 03 8F E0 A8 A2 A5 E2");

QByteArray Text(int size)
{
    QByteArray text;
    while (text.size() < size)
        text += Board;
    return text.left(size);
}

// Sends and waits for the end; false when it never came.
bool SendAndWait(TBoardLink &link, const TBoardConnection &to, const QByteArray &bytes, int milliseconds = 15000)
{
    QSignalSpy finished(&link, &TBoardLink::Finished);
    link.Send(to, bytes);
    return finished.wait(milliseconds) && finished.size() == 1;
}

speed_t Speed(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 9600: return B9600;
    case 115200: return B115200;
    case 921600: return B921600;
    }
    return B0;
}

} // namespace

class TBoardLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void SerialLine_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("dtrLow");
        using C = TBoardConnection;
        QTest::newRow("9600 8N1, DTR low") << 9600 << int(C::TParity::None) << 1 << int(C::TFlow::None) << true;
        QTest::newRow("1200 8E2") << 1200 << int(C::TParity::Even) << 2 << int(C::TFlow::None) << true;
        QTest::newRow("115200 8O1 RTS/CTS") << 115200 << int(C::TParity::Odd) << 1 << int(C::TFlow::Hardware) << false;
        QTest::newRow("921600 8N2 XON/XOFF") << 921600 << int(C::TParity::None) << 2 << int(C::TFlow::Software) << true;
    }

    // The frame and the board string arrive as they are, on a line set as
    // asked; a pseudo-terminal has no DTR to lower, which fails nothing; and
    // the board reads the end of the line once the port is closed.
    void SerialLine()
    {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(int, flow);
        QFETCH(bool, dtrLow);
        TPty pty;
        QVERIFY(pty.IsOpen());
        TBoardConnection to = Serial(pty.Name(), baud);
        to.Parity = TBoardConnection::TParity(parity);
        to.StopBits = stopBits;
        to.Flow = TBoardConnection::TFlow(flow);
        to.DtrLow = dtrLow;
        to.Before = QByteArray::fromHex("02");
        to.After = QByteArray::fromHex("1B 41");
        const QByteArray bytes = to.Before + Board + to.After;

        TBoardLink link;
        termios seen {};
        connect(&link, &TBoardLink::Progress, &link, [&] {
            if (seen.c_cflag == 0)
                seen = pty.Settings();
        });
        QVERIFY(SendAndWait(link, to, bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QCOMPARE(link.Done(), bytes.size());

        QCOMPARE(cfgetospeed(&seen), Speed(baud));
        // A pseudo-terminal clears the parity enable bit itself, as its line
        // carries no bits; odd parity's own bit stays.
        QCOMPARE(bool(seen.c_cflag & PARODD), parity == int(TBoardConnection::TParity::Odd));
        QCOMPARE(bool(seen.c_cflag & CSTOPB), stopBits == 2);
        QCOMPARE(int(seen.c_cflag & CSIZE), int(CS8));
        QCOMPARE(bool(seen.c_cflag & CRTSCTS), flow == int(TBoardConnection::TFlow::Hardware));
        QCOMPARE(bool(seen.c_iflag & IXON), flow == int(TBoardConnection::TFlow::Software));

        QCOMPARE(pty.ReadToEnd(), bytes);
        QVERIFY2(pty.End(), "the port is still open");
    }

    // At 1200 baud the bytes go out at the line's pace, as the progress says.
    void SerialPace()
    {
        TPty pty;
        const QByteArray bytes = Text(120); // 1.1 s at 109 characters a second
        TBoardLink link;
        QList<qint64> done;
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 d) { done.append(d); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(done.size() >= 5);
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QCOMPARE(done.last(), bytes.size());
        QCOMPARE(pty.ReadToEnd(), bytes);
    }

    // The board side goes away in the middle of a send: a failure that says
    // how far it got, never a success.
    void SerialMasterClosedMidway()
    {
        TPty pty;
        const QByteArray bytes = Text(300);
        TBoardLink link;
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 done) {
            if (done >= 20)
                pty.CloseMaster();
        });
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Dropped));
        QVERIFY(link.Done() < bytes.size());
        const QString text = link.FailureText();
        QVERIFY2(text.contains(QStringLiteral("порт ") + pty.Name()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("связь прервалась")), qPrintable(text));
        QVERIFY2(!link.Reason().isEmpty(), qPrintable(text));
    }

    void SerialCancelled()
    {
        TPty pty;
        const QByteArray bytes = Text(300);
        TBoardLink link;
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 done) {
            if (done >= 20)
                link.Cancel();
        });
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Cancelled));
        const QByteArray got = pty.ReadToEnd();
        QVERIFY(pty.End());
        QVERIFY2(got.size() < bytes.size(), qPrintable(QString::number(got.size())));
        QCOMPARE(got, bytes.left(got.size()));
    }

    void SerialPortMissing()
    {
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(QStringLiteral("/dev/ttyNoSuchBoard")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortMissing));
        QCOMPARE(link.Reason(), QString::fromLocal8Bit(std::strerror(ENOENT)));
        const QString text = link.FailureText();
        QVERIFY2(text.contains(QStringLiteral("порт /dev/ttyNoSuchBoard")) && text.contains(link.Reason()),
                 qPrintable(text));
        QVERIFY2(link.FailureTextEnglish().startsWith(QStringLiteral("Cannot send to port /dev/ttyNoSuchBoard: no such port")),
                 qPrintable(link.FailureTextEnglish()));
    }

    // Another program holds the port.
    void SerialPortBusy()
    {
        TPty pty;
        QSerialPort other;
        other.setPortName(pty.Name());
        QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(other.errorString()));
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(pty.Name()), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortBusy));
        QVERIFY2(link.FailureText().contains(QStringLiteral("занят")), qPrintable(link.FailureText()));
        other.close();
        QCOMPARE(pty.ReadToEnd(), QByteArray());
    }

    // A device the user may not open; root may open anything.
    void SerialPortDenied()
    {
        if (::geteuid() == 0)
            QSKIP("root opens any device; tst_LumoCli runs this case as an unprivileged user");
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyS9"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(device), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortDenied));
        QVERIFY2(link.FailureText().contains(QStringLiteral("Добавьте пользователя в группу")), qPrintable(link.FailureText()));
    }

    // A file is no serial port.
    void SerialNotATerminal()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("plain"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(device), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortFailed));
        QVERIFY2(link.FailureText().contains(device), qPrintable(link.FailureText()));
        QCOMPARE(QFileInfo(device).size(), 0);
    }

    void TcpServerReceivesTheBytes()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        bool closed = false;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&, s] { received += s->readAll(); });
            connect(s, &QTcpSocket::disconnected, s, [&] { closed = true; });
        });
        TBoardConnection to = Tcp(server.serverPort());
        to.Before = QByteArray::fromHex("02");
        to.After = QByteArray::fromHex("03");
        const QByteArray bytes = to.Before + Board + to.After;
        TBoardLink link;
        QVERIFY(SendAndWait(link, to, bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QCOMPARE(link.Done(), bytes.size());
        QTRY_VERIFY(closed);
        QCOMPARE(received, bytes);
    }

    void TcpRefused()
    {
        int port = 0;
        {
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            port = gone.serverPort();
        }
        TBoardLink link;
        QVERIFY(SendAndWait(link, Tcp(port), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Refused));
        const QString text = link.FailureText();
        QVERIFY2(text.contains(QStringLiteral("узел 127.0.0.1:%1").arg(port)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("отказал в соединении")), qPrintable(text));
    }

    // The server's queue is full, so the system drops the handshake and the
    // connection never comes about.
    void TcpConnectTimesOut()
    {
        TLoopbackListener listener(0);
        QVERIFY(listener.ConnectClient());
        TBoardLink link;
        link.SetTimeout(1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::ConnectTimeout));
        QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(link.FailureText().contains(QStringLiteral("нет ответа за 1 с")), qPrintable(link.FailureText()));
    }

    // A server that accepts and never reads: once its small receive buffer
    // is full, no byte goes out for the time-out.
    void TcpServerNeverReads()
    {
        TLoopbackListener listener(16, 2048);
        const QByteArray bytes = Text(1 << 20);
        TBoardLink link;
        link.SetTimeout(1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Stalled));
        QVERIFY(clock.elapsed() < 8000);
        QVERIFY(link.Done() < bytes.size());
        const QString text = link.FailureText();
        QVERIFY2(text.contains(QStringLiteral("перестало принимать данные")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("из %1 байт").arg(bytes.size())), qPrintable(text));
    }

    // The board takes a part and resets the connection.
    void TcpDroppedMidway()
    {
        TLoopbackListener listener(16, 2048);
        const QByteArray bytes = Text(1 << 20);
        TBoardLink link;
        QByteArray taken;
        connect(&link, &TBoardLink::Progress, &link, [&] {
            if (taken.isEmpty())
                taken = listener.TakeAndReset(1000);
        });
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), bytes));
        QCOMPARE(taken, bytes.left(taken.size()));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Dropped));
        QVERIFY(link.Done() < bytes.size());
        QVERIFY2(link.FailureText().contains(QStringLiteral("связь прервалась")), qPrintable(link.FailureText()));
    }

    // A name the resolver refuses at once, without asking any server.
    void TcpHostNotFound()
    {
        TBoardLink link;
        QVERIFY(SendAndWait(link, Tcp(4001, QStringLiteral("no..such..board")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::HostNotFound));
        QVERIFY2(link.FailureText().contains(QStringLiteral("узел no..such..board:4001")), qPrintable(link.FailureText()));
    }

    void FileGetsTheBytes()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("line.bin"));
        TBoardConnection to = File(name);
        to.Before = QByteArray::fromHex("1B 41");
        const QByteArray bytes = to.Before + Board;
        TBoardLink link;
        QVERIFY(SendAndWait(link, to, bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // A folder that refuses the file: the old file stays as it was.
    void FileCannotBeWritten()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("line.bin"));
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        TLockedFolder locked(dir.path());
        if (!locked.Locked())
            QSKIP("this file system cannot lock the folder");
        TBoardLink link;
        QVERIFY(SendAndWait(link, File(name), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::FileFailed));
        QVERIFY2(link.FailureText().contains(QStringLiteral("файл ") + name), qPrintable(link.FailureText()));
        QVERIFY(!link.Reason().isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void FileInMissingFolder()
    {
        TBoardLink link;
        QVERIFY(SendAndWait(link, File(QStringLiteral("/nonexistent-folder/line.bin")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::FileFailed));
        QVERIFY(!link.Reason().isEmpty());
    }
};

QTEST_MAIN(TBoardLinkTest)
#include "tst_BoardLink.moc"
