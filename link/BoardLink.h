#pragma once

#include "link/BoardConnection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;
class QTimer;
class TSerialLine;
namespace BoardFrame {
class TReader;
}

// Sends a board string to a physical board over a serial line, a TCP
// connection or into a file, without blocking the event loop: progress as the
// bytes leave, a cancel, time-outs, and a failure that names its kind and the
// system's or the board's reason. It only connects out: it never listens, and
// sends nowhere but to the connection it is given.
//
// What goes out is the connection's choice (TBoardConnection::Wire). The
// board string alone, with the bytes around it, is done once the bytes have
// left. Our board's frame over a line is a conversation
// (docs/board-protocol.md): opening a serial port resets an Arduino, so the
// link pings until the board answers (Ready or Pong), asks for its Info and
// refuses a text longer than the board takes before sending it, sends the
// Text frame and is done only when the board says it took it (Taken); a
// refusal, a board that never answers and one that does not confirm in time
// are failures. Into a file, the frame is written and nothing is awaited.
//
// A serial line is fed no faster than its speed allows, a little ahead of
// the line, so that the progress is what went out, a cancel stops at once,
// and a device that queues without a speed of its own (a pseudo-terminal, a
// USB adapter with a large buffer) is fed at the same pace. A TCP send has
// left when the peer has acknowledged every byte.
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
        // The line or the connection broke before the last byte, or before
        // the board's answer.
        Dropped,
        FileFailed,
        // Our board's conversation: no answer to the pings at all; no answer
        // to the request for Info, or none to the text in time; the board
        // restarted before it answered; a text longer than the board takes
        // (nothing of it sent); the board refused the text; an answer that
        // makes no sense (Taken of another length, Info too short).
        NoBoard,
        NoAnswer,
        BoardRestarted,
        TooLongForBoard,
        BoardRefused,
        BadAnswer,
    };

    // Where a send stands, for what the window shows meanwhile.
    enum class TStage {
        Idle,
        // Opening the port, connecting.
        Connecting,
        // Our board: pinging until it answers, then asking for its Info.
        Greeting,
        Asking,
        // The bytes going out (Progress).
        Sending,
        // Our board: the text has left; waiting for its answer.
        Awaiting,
    };

    static constexpr int DefaultTimeout = 10000;
    // Our board's timing: pings this often, for at most this long (an
    // Arduino's bootloader takes one or two seconds after the reset that
    // opening the port causes); an answer to Info within AnswerGrace, and
    // one to a text within AnswerGrace, StoreBase and StorePerByte for every
    // byte of the board string after the last byte left (the board promises
    // 200 ms and 4 ms a byte; the grace is for adapters and their buffers).
    static constexpr int PingInterval = 250;
    static constexpr int GreetingTimeout = 4000;
    static constexpr int AnswerGrace = 1000;
    static constexpr int StoreBase = 200;
    static constexpr int StorePerByte = 4;

    explicit TBoardLink(QObject *parent = nullptr);
    // A send still running is abandoned, its port or connection closed.
    ~TBoardLink() override;

    // Milliseconds to connect, and the longest wait without a byte going out.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int milliseconds) { FTimeout = milliseconds; }

    // Starts a send of the board string, as the connection's choice wraps
    // it; Finished follows from the event loop, also when the send fails at
    // once. A send already running is cancelled first.
    void Send(const TBoardConnection &to, const QByteArray &board);
    // Stops a running send: Finished with the failure Cancelled.
    void Cancel();
    bool Running() const { return FRunning; }
    TStage Stage() const { return FStage; }

    const TBoardConnection &Connection() const { return FTo; }
    // The board string of the send.
    qint64 BoardBytes() const { return FBoard.size(); }
    // Bytes of the wire (frame or raw) that have left: on the line,
    // acknowledged by the peer, in the file.
    qint64 Done() const { return FDone; }
    qint64 Total() const { return FBytes.size(); }
    TFailure Failure() const { return FFailure; }
    // The system's words for the failure; may be empty.
    QString Reason() const { return FReason; }
    // The group that may open the port, for PortDenied.
    QString PortGroup() const { return FPortGroup; }

    // Our board said it took the text (Taken): a success that the board
    // confirmed, not only bytes that left.
    bool Confirmed() const { return FConfirmed; }
    // What the board told of itself (Info), once it has.
    int BoardColumns() const { return FColumns; }
    int BoardLongest() const { return FLongest; }
    QString BoardVersion() const { return FVersion; }
    // A refusal's reason and detail, as the board sent them (BoardRefused).
    int RefusalReason() const { return FRefusal; }
    int RefusalDetail() const { return FDetail; }
    // Milliseconds the answer to the text is awaited once it has left.
    int AnswerTimeout() const;

    // The failure in one sentence that names the destination, what went
    // wrong and the system's reason: "Cannot send to port /dev/ttyUSB0: no
    // such port (No such file or directory)." Russian where the program's
    // catalogue is installed (the window), English without it (lumo-cli).
    // Empty without a failure.
    QString FailureText() const;

Q_SIGNALS:
    void Progress(qint64 done, qint64 total);
    void StageChanged();
    void Finished();

private:
    bool Conversing() const;
    void SetStage(TStage stage);
    void Begin();
    void OpenSerial();
    void ConnectTcp();
    void WriteFile();
    // The line is open: greet our board, or send at once.
    void Opened();
    void StartSending();
    void Tick();
    void FeedSerial();
    void WriteControl(quint8 kind);
    void FlushControl();
    void PollAnswers();
    void ReadAnswers(const QByteArray &bytes);
    void Answer(quint8 kind, const QByteArray &payload);
    qint64 Measured() const;
    void Advance(qint64 done);
    void Succeed();
    void Fail(TFailure failure, const QString &reason);
    void FailLater(TFailure failure, const QString &reason);
    void CloseAll(bool discard);
    QString Problem() const;

    TBoardConnection FTo;
    QByteArray FBoard;
    QByteArray FBytes;
    int FTimeout = DefaultTimeout;
    bool FRunning = false;
    TStage FStage = TStage::Idle;
    // Bumped by each send, so that a queued start of an earlier one is dropped.
    quint64 FGeneration = 0;
    qint64 FHanded = 0;
    qint64 FDone = 0;
    TFailure FFailure = TFailure::None;
    QString FReason;
    // The group that may open the port, for a refusal.
    QString FPortGroup;

    // Control frames (Ping, Info) that the line has not taken yet.
    QByteArray FControl;
    // The stage a failure ended, for its text.
    TStage FFailedIn = TStage::Idle;
    // The board's answers, read as frames.
    std::unique_ptr<quint8[]> FAnswerBuffer;
    std::unique_ptr<BoardFrame::TReader> FReader;
    // A frame came whose check did not match, or that was cut short: told
    // with a board that then does not answer in time.
    bool FGarbled = false;
    bool FConfirmed = false;
    int FColumns = 0;
    int FLongest = 0;
    QString FVersion;
    int FRefusal = 0;
    int FDetail = 0;
    int FTaken = 0;

    TSerialLine *FPort = nullptr;
    QTcpSocket *FSocket = nullptr;
    bool FConnected = false;
    QTimer *FTick = nullptr;
    QTimer *FConnectTimer = nullptr;
    // Since the line was opened (its pace), and since a byte last went out.
    QElapsedTimer FSince;
    QElapsedTimer FIdle;
    // Since the stage began, since the last ping, since a byte last came.
    QElapsedTimer FStageClock;
    QElapsedTimer FPinged;
    QElapsedTimer FHeard;
};
