#include "platform/BoardLink.h"

#include "platform/serial/SerialLine.h"

#include <QFileInfo>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#ifndef _WIN32
#include <sys/ioctl.h>
#endif

namespace {

// How often the line is fed and the queues are looked at.
constexpr int TickMilliseconds = 20;

// Bytes that the system still holds for a TCP socket, those not yet
// acknowledged by the peer. -1 when it cannot tell. Windows keeps no such
// count: there a send is done once the socket has handed every byte to the
// system.
qint64 OutputQueue(qintptr fd)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    return -1;
#else
    int n = 0;
    if (fd < 0 || ::ioctl(int(fd), TIOCOUTQ, &n) != 0)
        return -1;
    return n;
#endif
}

// Characters a second on a serial line: a start bit, 8 data bits, the
// parity bit and the stop bits.
qint64 CharactersPerSecond(const TBoardConnection &c)
{
    const int bits = 1 + 8 + (c.Parity == TBoardConnection::TParity::None ? 0 : 1) + c.StopBits;
    return std::max<qint64>(1, c.Baud / bits);
}

QString Bytes(qint64 done, qint64 total, bool english)
{
    return english ? QStringLiteral("%1 of %2 bytes sent").arg(done).arg(total)
                   : QStringLiteral("передано %1 из %2 байт").arg(done).arg(total);
}

} // namespace

TBoardLink::TBoardLink(QObject *parent) : QObject(parent)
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

void TBoardLink::Send(const TBoardConnection &to, const QByteArray &bytes)
{
    if (FRunning)
        Cancel();
    FTo = to;
    FBytes = bytes;
    FHanded = 0;
    FDone = 0;
    FFailure = TFailure::None;
    FReason.clear();
    FPortGroup.clear();
    FConnected = false;
    FRunning = true;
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

void TBoardLink::Begin()
{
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
    FSince.start();
    FIdle.start();
    FTick->start();
    FeedSerial();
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

void TBoardLink::ConnectTcp()
{
    FSocket = new QTcpSocket(this);
    // Straight to the host the user named, whatever proxy the desktop sets.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    // Whatever a board answers is not read.
    FSocket->setReadBufferSize(4096);
    connect(FSocket, &QTcpSocket::connected, this, [this] {
        FConnected = true;
        FConnectTimer->stop();
        FSocket->write(FBytes);
        FHanded = Total();
        FIdle.start();
        FTick->start();
    });
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!FRunning || !FSocket)
            return;
        const QString reason = FSocket->errorString();
        if (FConnected) {
            // While the socket still stands: a board that closes once it has
            // acknowledged the last byte has taken them all.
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
    if (FPort)
        FeedSerial();
    Advance(Measured());
    if (FDone == Total()) {
        Succeed();
        return;
    }
    if (FIdle.isValid() && FIdle.elapsed() > FTimeout)
        Fail(TFailure::Stalled, QString());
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
    emit Finished();
}

// From the port's or the socket's own signals: they are closed only once
// those have returned. A connection that ended after every byte had been
// acknowledged was a success.
void TBoardLink::FailLater(TFailure failure, const QString &reason)
{
    const quint64 generation = FGeneration;
    QMetaObject::invokeMethod(this, [this, generation, failure, reason] {
        if (!FRunning || generation != FGeneration)
            return;
        if (failure == TFailure::Dropped && FDone == Total())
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
    FReason = reason;
    CloseAll(true);
    FRunning = false;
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

QString TBoardLink::FailureText() const
{
    const double seconds = FTimeout / 1000.0;
    QString problem;
    QString hint;
    switch (FFailure) {
    case TFailure::None:
        return {};
    case TFailure::Cancelled:
        problem = QStringLiteral("передача отменена, ") + Bytes(FDone, Total(), false);
        break;
    case TFailure::PortMissing:
        problem = QStringLiteral("такого порта нет");
        hint = QStringLiteral("Проверьте, что табло подключено, и выберите его порт.");
        break;
    case TFailure::PortBusy:
        problem = QStringLiteral("порт занят другой программой");
        hint = QStringLiteral("Закройте программу, которая его открыла, и повторите.");
        break;
    case TFailure::PortDenied:
        problem = QStringLiteral("нет доступа к порту");
        hint = QStringLiteral("Добавьте пользователя в группу %1 (sudo adduser $USER %1) и войдите в систему заново.")
                   .arg(FPortGroup);
        break;
    case TFailure::PortFailed:
        problem = QStringLiteral("порт не открывается как последовательный");
        break;
    case TFailure::HostNotFound:
        problem = QStringLiteral("узел не найден");
        break;
    case TFailure::Refused:
        problem = QStringLiteral("узел отказал в соединении");
        hint = QStringLiteral("Проверьте адрес и порт TCP табло.");
        break;
    case TFailure::ConnectFailed:
        problem = QStringLiteral("соединение не установлено");
        break;
    case TFailure::ConnectTimeout:
        problem = QStringLiteral("нет ответа за %1 с").arg(seconds);
        break;
    case TFailure::Stalled:
        problem = QStringLiteral("табло перестало принимать данные: за %1 с не ушло ни байта, ").arg(seconds)
                  + Bytes(FDone, Total(), false);
        break;
    case TFailure::Dropped:
        problem = QStringLiteral("связь прервалась, ") + Bytes(FDone, Total(), false);
        break;
    case TFailure::FileFailed:
        problem = QStringLiteral("файл не записан");
        break;
    }
    QString text = QStringLiteral("Не удалось загрузить текст в табло, %1: %2").arg(FTo.Destination(), problem);
    if (!FReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(FReason);
    text += u'.';
    if (!hint.isEmpty())
        text += u' ' + hint;
    return text;
}

QString TBoardLink::FailureTextEnglish() const
{
    const double seconds = FTimeout / 1000.0;
    QString problem;
    switch (FFailure) {
    case TFailure::None:
        return {};
    case TFailure::Cancelled:
        problem = QStringLiteral("cancelled, ") + Bytes(FDone, Total(), true);
        break;
    case TFailure::PortMissing:
        problem = QStringLiteral("no such port");
        break;
    case TFailure::PortBusy:
        problem = QStringLiteral("the port is held by another program");
        break;
    case TFailure::PortDenied:
        problem = QStringLiteral("no access to the port; add the user to the group %1 and log in again").arg(FPortGroup);
        break;
    case TFailure::PortFailed:
        problem = QStringLiteral("the port does not open as a serial port");
        break;
    case TFailure::HostNotFound:
        problem = QStringLiteral("host not found");
        break;
    case TFailure::Refused:
        problem = QStringLiteral("connection refused");
        break;
    case TFailure::ConnectFailed:
        problem = QStringLiteral("no connection");
        break;
    case TFailure::ConnectTimeout:
        problem = QStringLiteral("no answer within %1 s").arg(seconds);
        break;
    case TFailure::Stalled:
        problem = QStringLiteral("the board stopped taking bytes: none went out for %1 s, ").arg(seconds)
                  + Bytes(FDone, Total(), true);
        break;
    case TFailure::Dropped:
        problem = QStringLiteral("the link dropped, ") + Bytes(FDone, Total(), true);
        break;
    case TFailure::FileFailed:
        problem = QStringLiteral("the file was not written");
        break;
    }
    QString text = QStringLiteral("Cannot send to %1: %2").arg(FTo.DestinationEnglish(), problem);
    if (!FReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(FReason);
    return text + u'.';
}
