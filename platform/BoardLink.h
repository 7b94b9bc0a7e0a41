#pragma once

#include "platform/BoardConnection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;
class TSerialLine;

// Sends bytes to a physical board over a serial line, a TCP connection or
// into a file, without blocking the event loop: progress as the bytes leave,
// a cancel, a time-out, and a failure that names its kind and the system's
// reason. It only connects out: it never listens, and sends nowhere but to
// the connection it is given.
//
// A serial line is fed no faster than its speed allows, a little ahead of
// the line, so that the progress is what went out, a cancel stops at once,
// and a device that queues without a speed of its own (a pseudo-terminal, a
// USB adapter with a large buffer) is fed at the same pace. A TCP send is
// done when the peer has acknowledged every byte.
class TBoardLink : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBoardLink)

public:
    enum class TFailure {
        None,
        Cancelled,
        PortMissing,
        PortBusy,
        PortDenied,
        PortFailed,
        HostNotFound,
        Refused,
        ConnectFailed,
        ConnectTimeout,
        // No byte went out for the time-out.
        Stalled,
        // The line or the connection broke before the last byte.
        Dropped,
        FileFailed,
    };

    static constexpr int DefaultTimeout = 10000;

    explicit TBoardLink(QObject *parent = nullptr);
    // A send still running is abandoned, its port or connection closed.
    ~TBoardLink() override;

    // Milliseconds to connect, and the longest wait without a byte going out.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int milliseconds) { FTimeout = milliseconds; }

    // Starts a send; Finished follows from the event loop, also when the
    // send fails at once. A send already running is cancelled first.
    void Send(const TBoardConnection &to, const QByteArray &bytes);
    // Stops a running send: Finished with the failure Cancelled.
    void Cancel();
    bool Running() const { return FRunning; }

    const TBoardConnection &Connection() const { return FTo; }
    // Bytes that have left: on the line, acknowledged by the peer, in the file.
    qint64 Done() const { return FDone; }
    qint64 Total() const { return FBytes.size(); }
    TFailure Failure() const { return FFailure; }
    // The system's words for the failure; may be empty.
    QString Reason() const { return FReason; }

    // The failure in a sentence that names the destination and the reason:
    // in Russian for the window, in English for the command-line tool.
    QString FailureText() const;
    QString FailureTextEnglish() const;

Q_SIGNALS:
    void Progress(qint64 done, qint64 total);
    void Finished();

private:
    void Begin();
    void OpenSerial();
    void ConnectTcp();
    void WriteFile();
    void Tick();
    void FeedSerial();
    qint64 Measured() const;
    void Advance(qint64 done);
    void Succeed();
    void Fail(TFailure failure, const QString &reason);
    void FailLater(TFailure failure, const QString &reason);
    void CloseAll(bool discard);

    TBoardConnection FTo;
    QByteArray FBytes;
    int FTimeout = DefaultTimeout;
    bool FRunning = false;
    // Bumped by each send, so that a queued start of an earlier one is dropped.
    quint64 FGeneration = 0;
    qint64 FHanded = 0;
    qint64 FDone = 0;
    TFailure FFailure = TFailure::None;
    QString FReason;
    // The group that may open the port, for a refusal.
    QString FPortGroup;

    TSerialLine *FPort = nullptr;
    QTcpSocket *FSocket = nullptr;
    bool FConnected = false;
    QTimer *FTick = nullptr;
    QTimer *FConnectTimer = nullptr;
    // Since the line was opened (its pace), and since a byte last went out.
    QElapsedTimer FSince;
    QElapsedTimer FIdle;
};
