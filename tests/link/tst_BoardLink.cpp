// The link to a physical board over real parts: a pseudo-terminal as the
// serial line, servers on the loopback address, files.
#include "link/BoardLink.h"
#include "tests/link/BoardPeers.h"
#include "tests/link/FakeBoard.h"
#include "tests/platform/LockedFolder.h"
#include "tests/platform/OwnWords.h"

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
#include <memory>

namespace {

// A board string with every colour and mode and a pause, as the encoder
// writes it, and a frame around it.
const QByteArray Board = QByteArray::fromHex("10 01 41 10 06 42 10 0B 43 10 0F 44 11 05 10 03 8F E0 A8 A2 A5 E2");

// The failure as the window and as lumo-cli say it.
QString Russian(const TBoardLink &link)
{
    // The text is built inside the lambda, while InRussian has the language in force. A text
    // fetched before the call would already be worded in whatever language was set then.
    return InRussian([&] { return link.FailureText(); });
}

// The counterpart of Russian for the same link. Both can be called one after the other on a
// finished link, because each asks for the failure text anew instead of keeping a copy.
QString English(const TBoardLink &link)
{
    return InEnglish([&] { return link.FailureText(); });
}

// Gives exactly size bytes by repeating the board string and cutting the surplus: for 120 it joins
// six copies of 22 bytes, 132 in all, and keeps the first 120. The cut can fall anywhere in the
// last copy, so the result is a byte sequence of known content, not necessarily a whole board
// string. A size of 0 gives an empty array.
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
    // The spy is attached before Send, so that no Finished can slip by unseen. The wait below
    // counts only signals that arrive after it starts, so the link has to emit Finished from the
    // event loop; one emitted inside Send would end here as a time-out and false.
    QSignalSpy finished(&link, &TBoardLink::Finished);
    link.Send(to, bytes);
    // The size is checked as well, because a link that reports its end twice by this moment is as
    // wrong as one that never does.
    return finished.wait(milliseconds) && finished.size() == 1;
}

// CRC-16/CCITT-FALSE written here apart from the board's core, so that a
// fault there shows.
quint16 Crc(const QByteArray &bytes)
{
    // The register starts with all bits set, so leading zero bytes change the result too; with a
    // start of 0 they would leave it untouched.
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // The byte enters at the top of the register, as this CRC works from the highest bit down.
        // Going through quint8 first keeps bytes from 0x80 up, such as the E0 in Board, from being
        // shifted as negative numbers.
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// The frame of our board, as docs/board-protocol.md lays it out.
QByteArray Frame(char kind, const QByteArray &payload)
{
    // The body is what the check covers: kind, length and payload. The start byte is put in front
    // afterwards and stays outside the check.
    QByteArray body;
    body += kind;
    // The length goes low byte first, the check further down high byte first. For the 22 bytes of
    // Board the length is 16 00, and the whole frame has 1 + 1 + 2 + 22 + 2 = 28 bytes. The field
    // has 16 bits, so a payload above 65535 bytes would not fit.
    body += char(payload.size() & 0xFF);
    body += char(payload.size() >> 8);
    body += payload;
    const quint16 check = Crc(body);
    return '\x1E' + body + char(check >> 8) + char(check & 0xFF);
}

// The termios constant for a rate, which need not equal the number itself, so the settings read
// back cannot be compared with the plain baud value. A new rate in SerialLine_data needs a case
// here too.
speed_t Speed(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 9600: return B9600;
    case 115200: return B115200;
    case 921600: return B921600;
    }
    // B0 stands for a rate that has no case above; the comparison in SerialLine then fails instead
    // of passing by chance.
    return B0;
}

} // namespace

// The class has no fields: a test builds its own link and its own other side, so the tests can run
// alone or in any order. A slot whose name ends in _data supplies the rows for the slot of the
// same name without it, and Qt Test runs that slot once for each row.
class TBoardLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void SerialLine_data()
    {
        // The enumerations travel as int, here and in the other tables, and are cast back in the
        // test. That way they need no registration with Qt's type system, and a failed comparison
        // prints a number.
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("dtrLow");
        using C = TBoardConnection;
        // The four rows together use every rate that Speed knows, no, even and odd parity, one and
        // two stop bits, and the three kinds of flow control. A setting the link ignored would
        // therefore differ from what at least one row expects.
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
        // The column value was made from the same enumeration in SerialLine_data, so the cast back
        // gives one of its members.
        to.Parity = TBoardConnection::TParity(parity);
        to.StopBits = stopBits;
        to.Flow = TBoardConnection::TFlow(flow);
        to.DtrLow = dtrLow;
        to.Before = QByteArray::fromHex("02");
        to.After = QByteArray::fromHex("1B 41");
        const QByteArray bytes = to.Before + Board + to.After;

        TBoardLink link;
        // Zeroed, so that empty control flags can mean that nothing has been read yet. Real
        // settings never look like that here, since the eight data bits alone make c_cflag
        // nonzero.
        termios seen {};
        // The settings are taken at the first Progress, while the send is still under way and the
        // port is open. Read after Finished, they would describe a closed line and say nothing
        // certain about how the bytes were sent.
        connect(&link, &TBoardLink::Progress, &link, [&] {
            if (seen.c_cflag == 0)
                seen = pty.Settings();
        });
        QVERIFY(SendAndWait(link, to, Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        // The count includes the bytes put around the string: 1 before, 22 of the string and 2
        // after make 25.
        QCOMPARE(link.Done(), bytes.size());
        // The bytes left without a failure, yet nothing on the other side acknowledged them, so
        // success and confirmation are kept apart.
        QVERIFY(!link.Confirmed());

        QCOMPARE(cfgetospeed(&seen), Speed(baud));
        // A pseudo-terminal clears the parity enable bit itself, as its line
        // carries no bits; odd parity's own bit stays.
        QCOMPARE(bool(seen.c_cflag & PARODD), parity == int(TBoardConnection::TParity::Odd));
        QCOMPARE(bool(seen.c_cflag & CSTOPB), stopBits == 2);
        // No row asks for a number of data bits; eight is expected of every line, because the
        // board string uses bytes above 0x7F.
        QCOMPARE(int(seen.c_cflag & CSIZE), int(CS8));
        QCOMPARE(bool(seen.c_cflag & CRTSCTS), flow == int(TBoardConnection::TFlow::Hardware));
        QCOMPARE(bool(seen.c_iflag & IXON), flow == int(TBoardConnection::TFlow::Software));

        QCOMPARE(pty.ReadToEnd(), bytes);
        QVERIFY2(pty.End(), "the port is still open");
    }

    // At 1200 baud the bytes go out at the line's pace, as the progress says.
    void SerialPace()
    {
        // A pseudo-terminal takes bytes as fast as they are written, whatever rate is set. The
        // pace measured here therefore has to come from the link itself.
        TPty pty;
        const QByteArray bytes = Text(120); // 1.1 s at 109 characters a second
        TBoardLink link;
        QList<qint64> done;
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 d) { done.append(d); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        // The floor lies well below the expected 1.1 s, so that rounding and coarse timers do not
        // fail the test, yet far above the few milliseconds an unpaced write would take.
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
        // Several steps are required, so one jump from nothing to 120 does not count as progress.
        // The values may repeat but may not go back, and the last one has to be the full size.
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
        // The 300 bytes need nearly 3 s at this rate, so at 20 bytes most of the text is still to
        // come. The condition holds for later signals as well, so CloseMaster may be called more
        // than once.
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 done) {
            if (done >= 20)
                pty.CloseMaster();
        });
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Dropped));
        // Bytes the link has not handed over may not be counted as done, even though the failure
        // comes from the other side.
        QVERIFY(link.Done() < bytes.size());
        const QString text = Russian(link);
        QVERIFY2(text.contains(QStringLiteral("порт ") + pty.Name()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("связь прервалась")), qPrintable(text));
        // Only the presence of a reason is checked, not its words, which come from the system and
        // differ with how the loss is noticed.
        QVERIFY2(!link.Reason().isEmpty(), qPrintable(text));
    }

    void SerialCancelled()
    {
        TPty pty;
        const QByteArray bytes = Text(300);
        TBoardLink link;
        // Cancel is called from inside the link's own Progress signal, so the link has to bear
        // being stopped in the middle of its sending step. Later signals may call it again.
        connect(&link, &TBoardLink::Progress, &link, [&](qint64 done) {
            if (done >= 20)
                link.Cancel();
        });
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 1200), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Cancelled));
        const QByteArray got = pty.ReadToEnd();
        QVERIFY(pty.End());
        // The count on the receiving side is what matters: a link that had handed the whole text
        // to the system at once would report a cancel while the board still got everything.
        QVERIFY2(got.size() < bytes.size(), qPrintable(QString::number(got.size())));
        // What did arrive is an unbroken start of the text, with nothing skipped, repeated or
        // added by the cancel.
        QCOMPARE(got, bytes.left(got.size()));
    }

    void SerialPortMissing()
    {
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(QStringLiteral("/dev/ttyNoSuchBoard")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortMissing));
        // The expected words are fetched from the system at run time, because strerror answers in
        // the language of the process and a fixed text would fail elsewhere.
        QCOMPARE(link.Reason(), QString::fromLocal8Bit(std::strerror(ENOENT)));
        const QString text = Russian(link);
        QVERIFY2(text.contains(QStringLiteral("порт /dev/ttyNoSuchBoard")) && text.contains(link.Reason()),
                 qPrintable(text));
        // Only the beginning is compared, since what follows may hold the system's own words.
        QVERIFY2(English(link).startsWith(QStringLiteral("Cannot send to port /dev/ttyNoSuchBoard: no such port")),
                 qPrintable(English(link)));
    }

    // Another program holds the port.
    void SerialPortBusy()
    {
        TPty pty;
        QSerialPort other;
        other.setPortName(pty.Name());
        // The first holder is a QSerialPort because it claims the device for itself when it opens
        // it. A plain open of the same path would leave the port free for others.
        QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(other.errorString()));
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(pty.Name()), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortBusy));
        QVERIFY2(Russian(link).contains(QStringLiteral("занят")), qPrintable(Russian(link)));
        // Once the holder has closed too, nobody is left on the slave side, so what can be read
        // now is all that was ever written to it. The refused link must have added nothing.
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
        // An ordinary file takes the place of the device: the rights are checked when it is
        // opened, before it matters whether it is a terminal. It has to be created and closed
        // before its permissions are removed, and the temporary folder can still delete it, as
        // that needs rights on the folder, not the file.
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(device), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortDenied));
        QVERIFY2(Russian(link).contains(QStringLiteral("нет доступа к порту; добавьте пользователя в группу")), qPrintable(Russian(link)));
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
        // The path exists and may be opened, so neither PortMissing nor PortDenied fits. The
        // failure comes from treating the file as a terminal.
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::PortFailed));
        QVERIFY2(Russian(link).contains(device), qPrintable(Russian(link)));
        // The size shows that the link gave up before writing; the board string would have left 22
        // bytes.
        QCOMPARE(QFileInfo(device).size(), 0);
    }

    void TcpServerReceivesTheBytes()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        bool closed = false;
        // The server lives in this thread and is served by the same event loop that SendAndWait
        // runs, so it accepts and reads while the link is sending. The socket pointer is captured
        // by value, because the local variable is gone when the inner handlers run.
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
        QVERIFY(SendAndWait(link, to, Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QCOMPARE(link.Done(), bytes.size());
        // Finished tells that the link is done, not that the server has read everything. The
        // disconnect comes after the last data, so the bytes are compared once it has been seen.
        QTRY_VERIFY(closed);
        QCOMPARE(received, bytes);
    }

    void TcpRefused()
    {
        int port = 0;
        {
            // The system picks a free port, and the end of this block closes the server again.
            // That leaves a port number on which nothing should be listening, without a fixed one
            // that some machine might use.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            port = gone.serverPort();
        }
        TBoardLink link;
        QVERIFY(SendAndWait(link, Tcp(port), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Refused));
        const QString text = Russian(link);
        QVERIFY2(text.contains(QStringLiteral("узел 127.0.0.1:%1").arg(port)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("отказал в соединении")), qPrintable(text));
    }

    // The server's queue is full, so the system drops the handshake and the
    // connection never comes about.
    void TcpConnectTimesOut()
    {
        // With a queue length of 0 Linux still keeps room for one waiting connection.
        // ConnectClient takes that place, so the link's attempt meets a full queue and gets
        // neither an acceptance nor a refusal.
        TLoopbackListener listener(0);
        QVERIFY(listener.ConnectClient());
        TBoardLink link;
        link.SetTimeout(1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::ConnectTimeout));
        // The lower bound shows that the link waited out its 1000 ms and did not take another
        // error for a time-out. The upper bound shows that it used the value set here and not a
        // much longer wait of the system.
        QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(Russian(link).contains(QStringLiteral("нет ответа за 1 с")), qPrintable(Russian(link)));
    }

    // A server that accepts and never reads: once its small receive buffer
    // is full, no byte goes out for the time-out.
    void TcpServerNeverReads()
    {
        TLoopbackListener listener(16, 2048);
        // One mebibyte, 1048576 bytes, against a very small receive buffer, so that the transfer
        // comes to a standstill before the text is through.
        const QByteArray bytes = Text(1 << 20);
        TBoardLink link;
        link.SetTimeout(1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), bytes));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Stalled));
        // There is no lower bound, unlike in the connect test: what is measured is the time
        // without progress, and that starts at an unknown moment after the last byte went out.
        QVERIFY(clock.elapsed() < 8000);
        QVERIFY(link.Done() < bytes.size());
        const QString text = Russian(link);
        QVERIFY2(text.contains(QStringLiteral("перестало принимать данные")), qPrintable(text));
        // The message gives the size of the whole send beside the part that went out, so the user
        // can judge how far it got.
        QVERIFY2(text.contains(QStringLiteral("из %1 байт").arg(bytes.size())), qPrintable(text));
    }

    // The board takes a part and resets the connection.
    void TcpDroppedMidway()
    {
        TLoopbackListener listener(16, 2048);
        const QByteArray bytes = Text(1 << 20);
        TBoardLink link;
        QByteArray taken;
        // Resetting once is enough, and the filled array marks that it has happened. The handler
        // runs inside the link's Progress signal, so the loss strikes while bytes are still
        // queued.
        connect(&link, &TBoardLink::Progress, &link, [&] {
            if (taken.isEmpty())
                taken = listener.TakeAndReset(1000);
        });
        QVERIFY(SendAndWait(link, Tcp(listener.Port()), bytes));
        QCOMPARE(taken, bytes.left(taken.size()));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Dropped));
        QVERIFY(link.Done() < bytes.size());
        QVERIFY2(Russian(link).contains(QStringLiteral("связь прервалась")), qPrintable(Russian(link)));
    }

    // A name the resolver refuses at once, without asking any server.
    void TcpHostNotFound()
    {
        TBoardLink link;
        // The two dots enclose an empty label, which no host name may have. The lookup therefore
        // fails the same way on a machine without a network. The port is never reached and matters
        // only for the wording.
        QVERIFY(SendAndWait(link, Tcp(4001, QStringLiteral("no..such..board")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::HostNotFound));
        QVERIFY2(Russian(link).contains(QStringLiteral("узел no..such..board:4001")), qPrintable(Russian(link)));
    }

    // The check of the frame, as the protocol's page gives it.
    void CheckOfTheFrame()
    {
        // This tests the helper above, not the link. The value is the published one for this CRC
        // over the digits 1 to 9. Should it fail, the comparisons with Frame in the other tests
        // prove nothing.
        QCOMPARE(Crc("123456789"), quint16(0x29B1));
    }

    void Conversation_data()
    {
        using T = TFakeBoard::TText;
        using I = TFakeBoard::TScript::TInfo;
        QTest::addColumn<bool>("tcp");
        // Milliseconds until the fake board answers: 0 for at once, 1200 for a board that is still
        // starting, and -1 for one that stays silent throughout.
        QTest::addColumn<int>("boot");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("info");
        // The length the fake board states as its limit. With 22 bytes to send, a limit of 22 lets
        // the text through and 21 stops it before anything of it goes out.
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("text");
        // Reason and detail count only in the rows where the board refuses the text. The detail
        // means something different for each reason: with reason 4 and detail 7 the message says
        // that 7 of 22 bytes arrived, with reason 2 and detail 20 that the board takes at most 20.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("detail");
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<int>("failure");
        // Whether the text went out, and how long the link waits at least.
        QTest::addColumn<bool>("textSent");
        QTest::addColumn<int>("waitsAtLeast");
        // Fragments the failure texts have to contain, not whole sentences. They are empty in the
        // rows that succeed, where the test demands an empty text instead. The rows that wait for
        // a confirmation leave the number of seconds out, as it follows from the link's constants.
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("saysEnglish");
        using F = TBoardLink::TFailure;
        const int none = int(F::None);
        // The time allowed for a confirmation grows with the length of the text. It is computed
        // from the link's own constants, so the rows follow when one of those changes.
        const int textWait = TBoardLink::AnswerGrace + TBoardLink::StoreBase + TBoardLink::StorePerByte * int(Board.size());
        // The 19 cases run once over each kind of line, which makes 38 rows. The link has to
        // behave alike on both, and the prefix in the name tells them apart in the results.
        for (const bool tcp : {false, true}) {
            // The lambda hands out a pointer because its deduced return type would turn newRow's
            // reference into a copy, and QTestData cannot be copied. Hence the star in front of
            // every call.
            const auto row = [tcp](const char *name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(tcp ? "tcp" : "serial", QLatin1String(name))));
            };
            const QByteArray quiet;
            *row("taken at once") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Take) << 0 << 0 << quiet
                                  << none << true << 0 << "" << "";
            *row("taken after a reset and Ready") << tcp << 1200 << true << int(I::Answer) << 504 << int(T::Take) << 0 << 0
                                                  << quiet << none << true << 1200 << "" << "";
            *row("taken, noise between the frames")
                << tcp << 0 << false << int(I::Answer) << 504 << int(T::Take) << 0 << 0 << QByteArray::fromHex("00 FF 6E 6F 69 73 65 10 11")
                << none << true << 0 << "" << "";
            *row("text exactly as long as the board takes")
                << tcp << 0 << false << int(I::Answer) << int(Board.size()) << int(T::Take) << 0 << 0 << quiet << none
                << true << 0 << "" << "";
            *row("refused: bad check") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 1 << 0 << quiet
                                       << int(F::BoardRefused) << true << 0
                                       << "табло отказалось принять текст: кадр пришёл искажённым, контрольная сумма не совпала; "
                                          "на табло остался прежний текст."
                                       << "the board refused the text: the frame arrived garbled, its check does not match; "
                                          "it goes on showing its previous text.";
            *row("refused: too long") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 2 << 20 << quiet
                                      << int(F::BoardRefused) << true << 0
                                      << "текст слишком длинный, табло берёт не больше 20 байт"
                                      << "the text is too long, the board takes at most 20 bytes";
            *row("refused: not a board string") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 3 << 5
                                                << quiet << int(F::BoardRefused) << true << 0
                                                << "это не строка для табло, неверен байт 5 (считая с 0)"
                                                << "this is no board string, byte 5 (from 0) is wrong";
            *row("refused: cut off") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 4 << 7 << quiet
                                     << int(F::BoardRefused) << true << 0 << "передача оборвалась, дошло 7 из 22 байт"
                                     << "the transfer was cut off, 7 of 22 bytes arrived";
            *row("refused: not stored") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 6 << 0 << quiet
                                        << int(F::BoardRefused) << true << 0
                                        << "табло отказалось принять текст: оно не смогло сохранить текст в памяти"
                                        << "the board refused the text: it could not store the text in its memory";
            *row("refused for a reason of a later firmware")
                << tcp << 0 << false << int(I::Answer) << 504 << int(T::Refuse) << 9 << 258 << quiet << int(F::BoardRefused)
                << true << 0 << "причина 9, подробность 258" << "reason 9, detail 258";
            *row("too long for the board: not sent")
                << tcp << 0 << false << int(I::Answer) << int(Board.size()) - 1 << int(T::Take) << 0 << 0 << quiet
                << int(F::TooLongForBoard) << false << 0
                << "текст длиннее, чем берёт табло: в строке для табло 22 байта, а табло берёт не больше 21 байта; "
                   "текст не передан."
                << "the text is too long for the board: its board string has 22 bytes, the board takes at most 21; "
                   "the text was not sent.";
            *row("a firmware without Info") << tcp << 0 << false << int(I::Refuse) << 504 << int(T::Take) << 0 << 0 << quiet
                                            << int(F::BoardRefused) << false << 0
                                            << "табло отказалось сообщить сведения о себе: табло не знает запроса «I»"
                                            << "the board refused the request for its information: the board does not "
                                               "know the request \"I\"";
            *row("no answer to Info") << tcp << 0 << false << int(I::Silent) << 504 << int(T::Take) << 0 << 0 << quiet
                                      << int(F::NoAnswer) << false << TBoardLink::AnswerGrace
                                      << "табло не ответило на запрос сведений за 1 с"
                                      << "the board did not answer the request for its information within 1 s";
            *row("no answer to the text") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Silent) << 0 << 0 << quiet
                                          << int(F::NoAnswer) << true << textWait
                                          << "табло не подтвердило приём текста за "
                                          << "the board did not confirm the text within ";
            *row("a garbled answer") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Garble) << 0 << 0 << quiet
                                     << int(F::NoAnswer) << true << textWait
                                     << "после последнего байта; вместо ответа пришли искажённые данные."
                                     << "of its last byte; garbled bytes came instead.";
            *row("taken with another length") << tcp << 0 << false << int(I::Answer) << 504 << int(T::TakeOther) << 0 << 0
                                              << quiet << int(F::BadAnswer) << true << 0
                                              << "табло подтвердило приём текста другой длины: 23 вместо 22"
                                              << "the board confirmed a text of 23 bytes instead of 22";
            *row("restarts instead of answering") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Restart) << 0 << 0
                                                  << quiet << int(F::BoardRestarted) << true << 0
                                                  << "табло перезапустилось, не ответив о приёме текста"
                                                  << "the board restarted before it answered";
            *row("the line drops before the answer") << tcp << 0 << false << int(I::Answer) << 504 << int(T::Drop) << 0 << 0
                                                     << quiet << int(F::Dropped) << true << 0 << "связь прервалась"
                                                     << "the link dropped";
            *row("nobody answers") << tcp << -1 << false << int(I::Answer) << 504 << int(T::Take) << 0 << 0 << quiet
                                   << int(F::NoBoard) << false << TBoardLink::GreetingTimeout
                                   << "табло не отвечает: за 4 с нет ответа на опрос."
                                   << "the board does not answer: no answer to a ping within 4 s.";
        }
    }

    // Our board's frame over a pseudo-terminal and over TCP: the link greets
    // the board, asks for its information, sends the text and reports only
    // what the board answered, in words that name the destination.
    void Conversation()
    {
        QFETCH(bool, tcp);
        QFETCH(int, boot);
        QFETCH(bool, ready);
        QFETCH(int, info);
        QFETCH(int, longest);
        QFETCH(int, text);
        QFETCH(int, reason);
        QFETCH(int, detail);
        QFETCH(QByteArray, noise);
        QFETCH(int, failure);
        QFETCH(bool, textSent);
        QFETCH(int, waitsAtLeast);
        QFETCH(QString, says);
        QFETCH(QString, saysEnglish);

        // The script tells the fake board how to act and is complete before the board is made from
        // it.
        TFakeBoard::TScript script;
        script.BootMilliseconds = boot;
        script.Ready = ready;
        script.Info = TFakeBoard::TScript::TInfo(info);
        script.Columns = 180;
        script.Longest = quint16(longest);
        script.Text = TFakeBoard::TText(text);
        script.Reason = BoardFrame::TReason(reason);
        script.Detail = quint16(detail);
        script.Noise = noise;

        TPty pty;
        QTcpServer server;
        // Declared after the pty and the server, so that it is destroyed before them: the fake
        // board works on whichever of the two it was given.
        std::unique_ptr<TFakeBoard> board;
        TBoardConnection to;
        if (tcp) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            board = std::make_unique<TFakeBoard>(server, script);
            to = Tcp(server.serverPort(), QStringLiteral("127.0.0.1"), TFrame::Board);
        } else {
            QVERIFY(pty.IsOpen());
            board = std::make_unique<TFakeBoard>(pty, script);
            to = Serial(pty.Name(), 115200, TFrame::Board);
        }
        // Our board's frame has no bytes around it, whatever is set.
        to.Before = QByteArray::fromHex("02");
        // Neither 02 nor 03 may turn up at the board. The comparison of everything it heard,
        // further down, would show them.
        to.After = QByteArray::fromHex("03");

        TBoardLink link;
        QList<TBoardLink::TStage> stages;
        // The stages are collected in the order they are announced, so that a skipped or repeated
        // one shows, which the final stage alone would not tell.
        connect(&link, &TBoardLink::StageChanged, &link, [&] { stages.append(link.Stage()); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, to, Board));
        // Taken once, right after the send, so that the two bounds below judge the same figure.
        // For the row where nobody answers, it has to lie between 4 and 7 seconds.
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(int(link.Failure()), failure);
        QVERIFY2(elapsed >= waitsAtLeast, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < waitsAtLeast + 3000, qPrintable(QString::number(elapsed)));

        // The frame came whole, with a good check, and nothing else but
        // pings and one request for Info.
        QCOMPARE(board->Texts, textSent ? QList<QByteArray>{Board} : QList<QByteArray>());
        const QByteArray ping = Frame('P', {});
        const QByteArray ask = Frame('I', {});
        // How many pings go out depends on timing, so they are counted and then cut from a copy.
        // What is left is fixed: the request for Info and then the text's frame, in that order.
        // With a board that never answers it is empty, because the link may not ask or send before
        // it has been greeted.
        QByteArray rest = board->Heard;
        const qsizetype pings = rest.count(ping);
        rest.replace(ping, QByteArray());
        QCOMPARE(rest, (boot >= 0 ? ask : QByteArray()) + (textSent ? Frame('T', Board) : QByteArray()));
        if (boot < 0) {
            // About every 250 ms for 4 s; a loaded machine may miss a few.
            QVERIFY2(pings >= 8 && pings <= TBoardLink::GreetingTimeout / TBoardLink::PingInterval + 1,
                     qPrintable(QString::number(pings)));
        } else if (boot > 0) {
            // At one ping about every 250 ms, a board that needs 1200 ms hears around five before
            // it answers. Three are demanded, which leaves room for a slow machine but still
            // proves that the ping is repeated.
            QVERIFY2(pings >= 3, qPrintable(QString::number(pings)));
        }

        if (failure == int(TBoardLink::TFailure::None)) {
            QVERIFY(link.Confirmed());
            // Here 22 + 6 = 28: the text's frame with its start byte, kind, length and check.
            // Pings and the request for Info do not count, so the progress shows the text and
            // nothing else.
            QCOMPARE(link.Done(), Board.size() + 6);
            QCOMPARE(link.Total(), Board.size() + 6);
            // The columns, the limit and the version reach the link through the board's answer to
            // Info, so these checks show that the answer was taken apart correctly.
            QCOMPARE(link.BoardColumns(), 180);
            QCOMPARE(link.BoardLongest(), longest);
            QCOMPARE(link.BoardVersion(), QStringLiteral("1.0.0"));
            // A board as quick as this one may answer before the link has
            // seen the last byte leave, so that it never waits.
            const QList<TBoardLink::TStage> path{TBoardLink::TStage::Connecting, TBoardLink::TStage::Greeting,
                                                 TBoardLink::TStage::Asking, TBoardLink::TStage::Sending};
            QCOMPARE(stages.mid(0, 4), path);
            QVERIFY(stages.size() == 4 || (stages.size() == 5 && stages[4] == TBoardLink::TStage::Awaiting));
            QVERIFY(Russian(link).isEmpty());
        } else {
            // A link may not claim a confirmation in any failing row, even where the whole text
            // went out and only the answer was lost.
            QVERIFY(!link.Confirmed());
            const QString destination = tcp ? QStringLiteral("узел 127.0.0.1:%1").arg(server.serverPort())
                                            : QStringLiteral("порт ") + pty.Name();
            // Inside this block the name hides the int column of the same name. The condition
            // after the block means the column again.
            const QString text = Russian(link);
            QVERIFY2(text.startsWith(QStringLiteral("Не удалось загрузить текст в табло, %1: ").arg(destination)),
                     qPrintable(text));
            QVERIFY2(text.contains(says), qPrintable(text));
            const QString english = English(link);
            const QString destinationEnglish = tcp ? QStringLiteral("host 127.0.0.1:%1").arg(server.serverPort())
                                                   : QStringLiteral("port ") + pty.Name();
            QVERIFY2(english.startsWith(QStringLiteral("Cannot send to %1: ").arg(destinationEnglish)), qPrintable(english));
            QVERIFY2(english.contains(saysEnglish), qPrintable(english));
            // The message has to be one line that ends in a full stop, whichever fragments it was
            // put together from.
            QVERIFY2(english.endsWith(u'.') && !english.contains(u'\n'), qPrintable(english));
        }
        // In the Drop rows the fake board ends the line itself, so there is nothing left to read.
        // Elsewhere the board is removed first, since it works on the same master, and the rest is
        // drained before the end of the line is looked for.
        if (!tcp && text != int(TFakeBoard::TText::Drop)) {
            board.reset();
            pty.ReadToEnd();
            QVERIFY2(pty.End(), "the port is still open");
        }
    }

    // Numbers in the board's answers may hold the frame's start byte: a text
    // of 30 bytes (0x1E) is taken, from a board of 30 columns that takes
    // 7710 bytes (0x1E1E).
    void AnswersHoldingTheStartByte()
    {
        TPty pty;
        TFakeBoard::TScript script;
        // These values put 0x1E into the answer to Info, and the text's length of 30 puts it into
        // the confirmation. A reader that began a new frame at every 0x1E would lose both answers;
        // one that goes by the length field gets through.
        script.Columns = 0x1E;
        script.Longest = 0x1E1E;
        TFakeBoard board(pty, script);
        const QByteArray text = Text(0x1E);
        TBoardLink link;
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 115200, TFrame::Board), text));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QVERIFY(link.Confirmed());
        QCOMPARE(link.BoardColumns(), 0x1E);
        QCOMPARE(link.BoardLongest(), 0x1E1E);
        QCOMPARE(board.Texts, QList<QByteArray>{text});
    }

    // A cancel while the board is greeted stops at once and closes the port.
    void CancelWhileGreeting()
    {
        TPty pty;
        TFakeBoard::TScript script;
        script.BootMilliseconds = -1;
        TFakeBoard board(pty, script);
        TBoardLink link;
        connect(&link, &TBoardLink::StageChanged, &link, [&] {
            // The delay of 300 ms gives the first ping time to go out, so the cancel strikes while
            // the link is waiting for an answer. As the board stays silent, the greeting cannot
            // end earlier by itself.
            if (link.Stage() == TBoardLink::TStage::Greeting)
                QTimer::singleShot(300, &link, &TBoardLink::Cancel);
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 115200, TFrame::Board), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::Cancelled));
        // Ending before the greeting's own time limit shows that the cancel stopped the wait, not
        // the time-out.
        QVERIFY(clock.elapsed() < TBoardLink::GreetingTimeout);
        QVERIFY2(Russian(link).contains(QStringLiteral("передача отменена")), qPrintable(Russian(link)));
        QVERIFY(board.Heard.startsWith(Frame('P', {})));
        pty.ReadToEnd();
        QVERIFY2(pty.End(), "the port is still open");
    }

    // The board string alone to a board that talks back: what it says is
    // read and dropped, and the send is done once the bytes have left.
    void RawIgnoresWhatComesBack()
    {
        TPty pty;
        TFakeBoard::TScript script;
        script.Noise = QByteArray("chatter");
        TFakeBoard board(pty, script);
        TBoardLink link;
        connect(&link, &TBoardLink::Progress, &link, [&] {
            // The literal is split because a hexadecimal escape takes in every hex digit that
            // follows, and A and B are such digits. Three bytes go out: the start byte of a frame
            // and two that do not complete one, which would tempt a link that looked for answers.
            const ssize_t n = ::write(pty.Master(), "\x1E" "AB", 3);
            Q_UNUSED(n);
        });
        QVERIFY(SendAndWait(link, Serial(pty.Name(), 115200, TFrame::Raw), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        QVERIFY(!link.Confirmed());
        // The board heard the 22 bytes and nothing more: without the frame there is no ping and no
        // request for Info.
        QCOMPARE(board.Heard, Board);
    }

    void FileGetsTheBytes_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("expected");
        // With 2 bytes before the string, the first row expects 24 bytes in the file. The second
        // expects 28, the frame alone, and no ping or request for Info, since a file cannot answer
        // them.
        QTest::newRow("the string alone, with bytes before")
            << int(TFrame::Raw) << QByteArray::fromHex("1B 41") << QByteArray::fromHex("1B 41") + Board;
        QTest::newRow("our board's frame, nothing around it")
            << int(TFrame::Board) << QByteArray::fromHex("1B 41") << Frame('T', Board);
    }

    void FileGetsTheBytes()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("line.bin"));
        QFETCH(int, frame);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, expected);
        TBoardConnection to = File(name, TFrame(frame));
        to.Before = before;
        TBoardLink link;
        QVERIFY(SendAndWait(link, to, Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::None));
        // A file says nothing back.
        QVERIFY(!link.Confirmed());
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as spaced hex digits, so that a difference can be read in the test's output.
        QCOMPARE(file.readAll().toHex(' '), expected.toHex(' '));
    }

    // A board string that no frame holds is refused before anything is
    // opened or written.
    void TooLongForAnyFrame()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("line.bin"));
        TBoardLink link;
        // The 70000 bytes are more than the 16-bit length field can state. The limit in the
        // message, 65529, is 65535 less the six bytes a frame adds.
        QVERIFY(SendAndWait(link, File(name, TFrame::Board), Text(70000)));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::TooLongForBoard));
        QVERIFY2(English(link).contains(QStringLiteral("its board string has 70000 bytes, the board takes at most 65529")),
                 qPrintable(English(link)));
        // The file must not even exist, which proves that the length is checked before the
        // destination is opened.
        QVERIFY(!QFile::exists(name));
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
        // Locked only after the old file has been written, as the folder would refuse that as
        // well. Being declared after dir, it is destroyed before the temporary folder is removed.
        TLockedFolder locked(dir.path());
        if (!locked.Locked())
            QSKIP("this file system cannot lock the folder");
        TBoardLink link;
        QVERIFY(SendAndWait(link, File(name), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::FileFailed));
        QVERIFY2(Russian(link).contains(QStringLiteral("файл ") + name), qPrintable(Russian(link)));
        QVERIFY(!link.Reason().isEmpty());
        // The old content is read back while the folder is still locked. A link that emptied the
        // file before it noticed the failure would leave nothing here.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void FileInMissingFolder()
    {
        TBoardLink link;
        // The link reports the missing folder as a failure with a reason, instead of finishing as
        // if the bytes had been written.
        QVERIFY(SendAndWait(link, File(QStringLiteral("/nonexistent-folder/line.bin")), Board));
        QCOMPARE(int(link.Failure()), int(TBoardLink::TFailure::FileFailed));
        QVERIFY(!link.Reason().isEmpty());
    }
};

// The macro supplies main with an application object, which the event loop behind the waits,
// timers and sockets needs. The include after it brings in what moc generates for the class: as
// the class is defined in this source file and not in a header, its meta-object code has to be
// compiled here, after the definition.
QTEST_MAIN(TBoardLinkTest)
#include "tst_BoardLink.moc"
