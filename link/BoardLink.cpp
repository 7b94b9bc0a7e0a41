#include "link/BoardLink.h"

#include "link/serial/OutputQueue.h"
#include "link/serial/SerialLine.h"

#include "board/core/BoardFrame.h"

#include <QFileInfo>
#include <QLocale>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// How often the line is fed and the queues are looked at.
constexpr int TickMilliseconds = 20;

// Characters a second on a serial line: a start bit, 8 data bits, the
// parity bit and the stop bits.
qint64 CharactersPerSecond(const TBoardConnection &c)
{
    const int bits = 1 + 8 + (c.Parity == TBoardConnection::TParity::None ? 0 : 1) + c.StopBits;
    return std::max<qint64>(1, c.Baud / bits);
}

// "5 of 56 bytes sent", counted in the words of the installed catalogue.
QString Sent(qint64 done, qint64 total)
{
    return TBoardLink::tr("%1 of %n bytes sent", nullptr, int(total)).arg(done);
}

// Seconds to a tenth, rounded up: "4", "1.3"; written as the default locale
// writes numbers, so "1,3" in the window, which makes Russian its default.
QString Seconds(int milliseconds)
{
    const int tenths = (milliseconds + 99) / 100;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return tenths % 10 == 0 ? locale.toString(tenths / 10) : locale.toString(tenths / 10.0, 'f', 1);
}

// The longest answer of the board (Info: 4 bytes and a version of up to 15).
constexpr quint16 AnswerCapacity = 64;

// Our board's line speed (docs/board-protocol.md), at which a serial-to-network
// adapter passes on the bytes that it has acknowledged.
constexpr qint64 BoardCharactersPerSecond = 9600 / 10;

} // namespace

TBoardLink::TBoardLink(QObject *parent)
    : QObject(parent), FAnswerBuffer(std::make_unique<quint8[]>(AnswerCapacity)),
      FReader(std::make_unique<BoardFrame::TReader>(FAnswerBuffer.get(), AnswerCapacity))
{
    FTick = new QTimer(this);
    FTick->setInterval(TickMilliseconds);
    connect(FTick, &QTimer::timeout, this, &TBoardLink::Tick);
    FConnectTimer = new QTimer(this);
    FConnectTimer->setSingleShot(true);
    FConnectTimer->setTimerType(Qt::PreciseTimer);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FRunning && FSocket && !FConnected)
            Fail(TFailure::ConnectTimeout, QString());
    });
}

TBoardLink::~TBoardLink()
{
    CloseAll(true);
}

void TBoardLink::Send(const TBoardConnection &to, const QByteArray &board)
{
    if (FRunning)
        Cancel();
    FTo = to;
    FBoard = board;
    FBytes = to.Wire(board);
    FHanded = 0;
    FDone = 0;
    FFailure = TFailure::None;
    FFailedIn = TStage::Idle;
    FReason.clear();
    FPortGroup.clear();
    FConnected = false;
    FControl.clear();
    FReader = std::make_unique<BoardFrame::TReader>(FAnswerBuffer.get(), AnswerCapacity);
    FGarbled = false;
    FConfirmed = false;
    FColumns = 0;
    FLongest = 0;
    FVersion.clear();
    FRefusal = 0;
    FDetail = 0;
    FTaken = 0;
    FHeard.invalidate();
    FRunning = true;
    FStage = TStage::Connecting;
    const quint64 generation = ++FGeneration;
    QMetaObject::invokeMethod(this, [this, generation] {
        if (FRunning && generation == FGeneration)
            Begin();
    }, Qt::QueuedConnection);
}

void TBoardLink::Cancel()
{
    if (FRunning)
        Fail(TFailure::Cancelled, QString());
}

// Our board's frame over a line: answers are awaited. Into a file, the frame
// is only written.
bool TBoardLink::Conversing() const
{
    return FTo.Frame == TBoardConnection::TFrame::Board && FTo.Kind != TBoardConnection::TKind::File;
}

void TBoardLink::SetStage(TStage stage)
{
    if (FStage == stage)
        return;
    FStage = stage;
    FStageClock.start();
    emit StageChanged();
}

int TBoardLink::AnswerTimeout() const
{
    qint64 wait = AnswerGrace + StoreBase + qint64(StorePerByte) * FBoard.size();
    // An adapter acknowledges bytes that it has still to pass on to the board.
    if (FTo.Kind == TBoardConnection::TKind::Tcp)
        wait += Total() * 1000 / BoardCharactersPerSecond;
    return int(std::min<qint64>(wait, std::numeric_limits<int>::max()));
}

void TBoardLink::Begin()
{
    emit StageChanged();
    if (FTo.Frame == TBoardConnection::TFrame::Board && FBytes.isEmpty()) {
        // No frame holds it, whatever the board takes.
        FLongest = TBoardConnection::LongestFramed();
        Fail(TFailure::TooLongForBoard, QString());
        return;
    }
    switch (FTo.Kind) {
    case TBoardConnection::TKind::Serial:
        OpenSerial();
        break;
    case TBoardConnection::TKind::Tcp:
        ConnectTcp();
        break;
    case TBoardConnection::TKind::File:
        WriteFile();
        break;
    case TBoardConnection::TKind::None:
        Fail(TFailure::ConnectFailed, QString());
        break;
    }
}

void TBoardLink::OpenSerial()
{
    FPort = new TSerialLine(this);
    if (!FPort->Open(FTo)) {
        using E = TSerialLine::TOpenError;
        const E error = FPort->OpenError();
        FPortGroup = FPort->PortGroup();
        const QString reason = FPort->ErrorText();
        delete std::exchange(FPort, nullptr);
        Fail(error == E::Missing  ? TFailure::PortMissing
             : error == E::Busy   ? TFailure::PortBusy
             : error == E::Denied ? TFailure::PortDenied
                                  : TFailure::PortFailed,
             reason);
        return;
    }
    connect(FPort, &TSerialLine::Broken, this, [this] {
        if (FRunning && FPort)
            FailLater(TFailure::Dropped, FPort->ErrorText());
    });
    // Read once the port's own signal has returned.
    connect(FPort, &TSerialLine::Received, this, [this] {
        const quint64 generation = FGeneration;
        QMetaObject::invokeMethod(this, [this, generation] {
            if (FRunning && generation == FGeneration)
                PollAnswers();
        }, Qt::QueuedConnection);
    });
    Opened();
}

void TBoardLink::ConnectTcp()
{
    FSocket = new QTcpSocket(this);
    // Straight to the host the user named, whatever proxy the desktop sets.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    // Answers are a few bytes; whatever else a peer sends is read and dropped.
    FSocket->setReadBufferSize(4096);
    connect(FSocket, &QTcpSocket::connected, this, [this] {
        FConnected = true;
        FConnectTimer->stop();
        Opened();
    });
    connect(FSocket, &QTcpSocket::readyRead, this, [this] {
        const quint64 generation = FGeneration;
        QMetaObject::invokeMethod(this, [this, generation] {
            if (FRunning && generation == FGeneration)
                PollAnswers();
        }, Qt::QueuedConnection);
    });
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!FRunning || !FSocket)
            return;
        const QString reason = FSocket->errorString();
        if (FConnected) {
            // While the socket still stands: a board that closes once it has
            // acknowledged the last byte has taken them all.
            if (FStage == TStage::Sending)
                Advance(Measured());
            FailLater(TFailure::Dropped, reason);
        }
        else if (error == QAbstractSocket::HostNotFoundError)
            FailLater(TFailure::HostNotFound, reason);
        else if (error == QAbstractSocket::ConnectionRefusedError)
            FailLater(TFailure::Refused, reason);
        else if (error == QAbstractSocket::SocketTimeoutError)
            FailLater(TFailure::ConnectTimeout, reason);
        else
            FailLater(TFailure::ConnectFailed, reason);
    });
    connect(FSocket, &QTcpSocket::disconnected, this, [this] {
        if (FRunning && FSocket)
            FailLater(TFailure::Dropped, FSocket->errorString());
    });
    FConnectTimer->start(FTimeout);
    FSocket->connectToHost(FTo.Host, quint16(FTo.TcpPort));
}

void TBoardLink::WriteFile()
{
    SetStage(TStage::Sending);
    QSaveFile file(FTo.FileName);
    // As the documents are saved: unbuffered and flushed before commit(), so
    // that a write that fails is noticed and the old file stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(TFailure::FileFailed, file.errorString());
        return;
    }
    if (file.write(FBytes) != Total() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Fail(TFailure::FileFailed, reason);
        return;
    }
    if (!file.commit()) {
        Fail(TFailure::FileFailed, file.errorString());
        return;
    }
    FHanded = Total();
    Advance(Total());
    Succeed();
}

// Our board is greeted first: opening the port may have reset it, and until
// its firmware runs nothing answers. The first ping goes at once.
void TBoardLink::Opened()
{
    FTick->start();
    if (!Conversing()) {
        StartSending();
        return;
    }
    SetStage(TStage::Greeting);
    WriteControl(BoardFrame::Ping);
    FPinged.start();
}

void TBoardLink::StartSending()
{
    SetStage(TStage::Sending);
    // The line's pace counts from here, not from the greeting.
    FSince.start();
    FIdle.start();
    if (FPort) {
        FeedSerial();
    } else if (FSocket) {
        FSocket->write(FBytes);
        FHanded = Total();
    }
}

void TBoardLink::WriteControl(quint8 kind)
{
    quint8 frame[BoardFrame::Overhead];
    const quint16 size = BoardFrame::Write(kind, nullptr, 0, frame, sizeof frame);
    FControl.append(reinterpret_cast<const char *>(frame), size);
    FlushControl();
}

// A control frame is handed over whole or in what parts the line takes;
// Windows' port takes nothing while a write of its own is outstanding.
void TBoardLink::FlushControl()
{
    if (FControl.isEmpty())
        return;
    qint64 taken = -1;
    if (FPort)
        taken = FPort->Write(FControl.constData(), FControl.size());
    else if (FSocket)
        taken = FSocket->write(FControl);
    if (taken > 0)
        FControl.remove(0, taken);
}

void TBoardLink::FeedSerial()
{
    const qint64 cps = CharactersPerSecond(FTo);
    // About 50 ms of the line ahead of it, at least a UART's FIFO.
    const qint64 ahead = std::max<qint64>(16, cps / 20);
    const qint64 queued = std::max<qint64>(0, FPort->Queued());
    const qint64 byTime = ahead + FSince.elapsed() * cps / 1000;
    const qint64 n = std::min({Total() - FHanded, byTime - FHanded, ahead - queued});
    if (n > 0) {
        const qint64 taken = FPort->Write(FBytes.constData() + FHanded, n);
        if (taken > 0)
            FHanded += taken;
    }
}

void TBoardLink::PollAnswers()
{
    if (FPort)
        ReadAnswers(FPort->Read());
    else if (FSocket)
        ReadAnswers(FSocket->readAll());
}

// A board of another make may say anything: without our frame, what comes
// is read only so that it does not pile up.
void TBoardLink::ReadAnswers(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !Conversing())
        return;
    FHeard.start();
    for (const char c : bytes) {
        if (!FRunning)
            return;
        switch (FReader->Put(quint8(c))) {
        case BoardFrame::TReader::None:
            break;
        case BoardFrame::TReader::Frame:
            Answer(FReader->Kind(), QByteArray(reinterpret_cast<const char *>(FReader->Payload()), FReader->Length()));
            break;
        case BoardFrame::TReader::BadFrame:
        case BoardFrame::TReader::TooLong:
        case BoardFrame::TReader::Cut:
            FGarbled = true;
            break;
        }
    }
}

void TBoardLink::Answer(quint8 kind, const QByteArray &payload)
{
    const auto refused = [&] {
        FRefusal = payload.size() >= 1 ? quint8(payload[0]) : 0;
        FDetail = payload.size() >= 3 ? BoardFrame::Word(reinterpret_cast<const quint8 *>(payload.constData()) + 1) : 0;
        Fail(TFailure::BoardRefused, QString());
    };
    switch (FStage) {
    case TStage::Greeting:
        // Whatever whole frame it sends, the board is there.
        FControl.clear();
        SetStage(TStage::Asking);
        WriteControl(BoardFrame::Info);
        break;
    case TStage::Asking:
        if (kind == BoardFrame::Info || kind == BoardFrame::Ready) {
            if (payload.size() < 4) {
                Fail(TFailure::BadAnswer, QString());
                return;
            }
            const auto *bytes = reinterpret_cast<const quint8 *>(payload.constData());
            FColumns = BoardFrame::Word(bytes);
            FLongest = BoardFrame::Word(bytes + 2);
            FVersion = QString::fromLatin1(payload.mid(4));
            if (FBoard.size() > FLongest)
                Fail(TFailure::TooLongForBoard, QString());
            else
                StartSending();
        } else if (kind == BoardFrame::Refused) {
            refused();
        }
        // A late answer to a ping.
        break;
    case TStage::Sending:
    case TStage::Awaiting:
        if (kind == BoardFrame::Taken) {
            FTaken = payload.size() >= 2 ? BoardFrame::Word(reinterpret_cast<const quint8 *>(payload.constData())) : -1;
            if (FTaken != FBoard.size()) {
                Fail(TFailure::BadAnswer, QString());
                return;
            }
            // The board has them all, whatever the system still counts.
            Advance(Total());
            FConfirmed = true;
            Succeed();
        } else if (kind == BoardFrame::Refused) {
            refused();
        } else if (kind == BoardFrame::Ready) {
            Fail(TFailure::BoardRestarted, QString());
        }
        break;
    case TStage::Idle:
    case TStage::Connecting:
        break;
    }
}

// Bytes that have left, as far as the system can tell; never fewer than
// counted before.
qint64 TBoardLink::Measured() const
{
    qint64 done = FDone;
    if (FPort) {
        if (const qint64 queue = FPort->Queued(); queue >= 0)
            done = FHanded - queue;
    } else if (FSocket && FConnected && FSocket->socketDescriptor() != -1) {
        if (const qint64 queue = OutputQueue(FSocket->socketDescriptor()); queue >= 0)
            done = Total() - FSocket->bytesToWrite() - queue;
#ifdef Q_OS_WIN
        // No count of unacknowledged bytes: a send is done once the socket
        // has handed every byte to the system.
        else
            done = Total() - FSocket->bytesToWrite();
#endif
    }
    return std::clamp<qint64>(done, FDone, Total());
}

void TBoardLink::Tick()
{
    if (!FRunning)
        return;
    // Where the port gives no notice of bytes that came, they are fetched here.
    if (FPort) {
        FlushControl();
        PollAnswers();
        if (!FRunning)
            return;
    } else if (FSocket) {
        FlushControl();
    }
    // A frame of an answer whose line fell silent will not end.
    if (FReader->InFrame() && FHeard.isValid() && FHeard.elapsed() > BoardFrame::CutOffMilliseconds) {
        FReader->Idle();
        FGarbled = true;
    }
    switch (FStage) {
    case TStage::Idle:
    case TStage::Connecting:
        break;
    case TStage::Greeting:
        if (FStageClock.elapsed() >= GreetingTimeout) {
            Fail(TFailure::NoBoard, QString());
        } else if (FPinged.elapsed() >= PingInterval) {
            // A ping that the line has not even taken is not repeated on top.
            if (FControl.isEmpty())
                WriteControl(BoardFrame::Ping);
            FPinged.start();
        }
        break;
    case TStage::Asking:
        if (FStageClock.elapsed() >= AnswerGrace)
            Fail(TFailure::NoAnswer, QString());
        break;
    case TStage::Sending:
        if (FPort)
            FeedSerial();
        Advance(Measured());
        if (FDone == Total()) {
            if (Conversing())
                SetStage(TStage::Awaiting);
            else
                Succeed();
            return;
        }
        if (FIdle.isValid() && FIdle.elapsed() > FTimeout)
            Fail(TFailure::Stalled, QString());
        break;
    case TStage::Awaiting:
        if (FStageClock.elapsed() >= AnswerTimeout())
            Fail(TFailure::NoAnswer, QString());
        break;
    }
}

void TBoardLink::Advance(qint64 done)
{
    if (done <= FDone)
        return;
    FDone = done;
    FIdle.start();
    emit Progress(FDone, Total());
}

void TBoardLink::Succeed()
{
    CloseAll(false);
    FRunning = false;
    FStage = TStage::Idle;
    emit Finished();
}

// From the port's or the socket's own signals: they are closed only once
// those have returned. Without our board's answers, a connection that ended
// after every byte had been acknowledged was a success.
void TBoardLink::FailLater(TFailure failure, const QString &reason)
{
    const quint64 generation = FGeneration;
    QMetaObject::invokeMethod(this, [this, generation, failure, reason] {
        if (!FRunning || generation != FGeneration)
            return;
        // Answers that came before the end are read first.
        PollAnswers();
        if (!FRunning)
            return;
        if (failure == TFailure::Dropped && FDone == Total() && !Conversing())
            Succeed();
        else
            Fail(failure, reason);
    }, Qt::QueuedConnection);
}

void TBoardLink::Fail(TFailure failure, const QString &reason)
{
    if (!FRunning)
        return;
    FFailure = failure;
    FFailedIn = FStage;
    FReason = reason;
    CloseAll(true);
    FRunning = false;
    FStage = TStage::Idle;
    emit Finished();
}

// Discard: what the system still queues for the line is dropped, so that
// closing a line that does not move (flow control held) does not wait for it.
void TBoardLink::CloseAll(bool discard)
{
    FTick->stop();
    FConnectTimer->stop();
    FIdle.invalidate();
    if (FPort) {
        TSerialLine *port = std::exchange(FPort, nullptr);
        port->disconnect(this);
        port->Close(discard);
        port->deleteLater();
    }
    if (FSocket) {
        QTcpSocket *socket = std::exchange(FSocket, nullptr);
        socket->disconnect(this);
        if (discard)
            socket->abort();
        else
            socket->disconnectFromHost();
        socket->deleteLater();
    }
}

// What went wrong, for FailureText.
QString TBoardLink::Problem() const
{
    const QString seconds = Seconds(FTimeout);
    switch (FFailure) {
    case TFailure::None:
        return {};
    case TFailure::Cancelled:
        return tr("cancelled, %1").arg(Sent(FDone, Total()));
    case TFailure::PortMissing:
        return tr("no such port");
    case TFailure::PortBusy:
        return tr("the port is held by another program");
    case TFailure::PortDenied:
        return tr("no access to the port; add the user to the group %1 and log in again").arg(FPortGroup);
    case TFailure::PortFailed:
        return tr("the port does not open as a serial port");
    case TFailure::HostNotFound:
        return tr("host not found");
    case TFailure::Refused:
        return tr("connection refused");
    case TFailure::ConnectFailed:
        return tr("no connection");
    case TFailure::ConnectTimeout:
        return tr("no answer within %1 s").arg(seconds);
    case TFailure::Stalled:
        return tr("the board stopped taking bytes: none went out for %1 s, %2").arg(seconds, Sent(FDone, Total()));
    case TFailure::Dropped:
        return tr("the link dropped, %1").arg(Sent(FDone, Total()));
    case TFailure::FileFailed:
        return tr("the file was not written");
    case TFailure::NoBoard:
        return tr("the board does not answer: no answer to a ping within %1 s").arg(Seconds(GreetingTimeout));
    case TFailure::NoAnswer:
        if (FFailedIn == TStage::Asking)
            return tr("the board did not answer the request for its information within %1 s").arg(Seconds(AnswerGrace));
        return tr("the board did not confirm the text within %1 s of its last byte").arg(Seconds(AnswerTimeout()))
               + (FGarbled ? tr("; garbled bytes came instead") : QString());
    case TFailure::BoardRestarted:
        return tr("the board restarted before it answered");
    case TFailure::TooLongForBoard:
        // Two counts, whose nouns Russian puts in two cases: the sentence's
        // plural form follows the most the board takes, and the board
        // string's size is a phrase of its own.
        return tr("the text is too long for the board: its board string has %1, the board takes at most %n; "
                  "the text was not sent", nullptr, FLongest)
            .arg(tr("%n bytes", "a board string's size", int(FBoard.size())));
    case TFailure::BadAnswer:
        if (FFailedIn == TStage::Asking)
            return tr("the board's answer to the request for its information is too short");
        return tr("the board confirmed a text of %1 bytes instead of %2").arg(FTaken).arg(FBoard.size());
    case TFailure::BoardRefused: {
        QString why;
        switch (FRefusal) {
        case BoardFrame::BadCheck:
            why = tr("the frame arrived garbled, its check does not match");
            break;
        case BoardFrame::TooLong:
            why = tr("the text is too long, the board takes at most %n bytes", nullptr, FDetail);
            break;
        case BoardFrame::NotBoardString:
            why = tr("this is no board string, byte %1 (from 0) is wrong").arg(FDetail);
            break;
        case BoardFrame::CutOff:
            why = tr("the transfer was cut off, %1 of %n bytes arrived", nullptr, int(FBoard.size())).arg(FDetail);
            break;
        case BoardFrame::UnknownKind:
            why = tr("the board does not know the request %1")
                      .arg(FDetail >= 0x20 && FDetail < 0x7F
                               ? tr("\"%1\"", "a request's letter, quoted").arg(QChar(FDetail))
                               : QStringLiteral("0x%1").arg(FDetail, 2, 16, QLatin1Char('0')));
            break;
        case BoardFrame::NotStored:
            why = tr("it could not store the text in its memory");
            break;
        default:
            why = tr("reason %1, detail %2").arg(FRefusal).arg(FDetail);
            break;
        }
        if (FFailedIn == TStage::Asking)
            return tr("the board refused the request for its information: %1").arg(why);
        return tr("the board refused the text: %1; it goes on showing its previous text").arg(why);
    }
    }
    return {};
}

QString TBoardLink::FailureText() const
{
    if (FFailure == TFailure::None)
        return {};
    QString text = tr("Cannot send to %1: %2").arg(FTo.Destination(), Problem());
    if (!FReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(FReason);
    return text + u'.';
}
