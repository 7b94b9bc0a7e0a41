#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct TBoardConnection;

// One serial port opened for reading and writing, with the line's settings
// of a board connection. Writes never block: the port takes what fits and
// says how much the system still holds for the line, which is what the board
// link paces itself by. Reads never block either: Read() takes what has
// arrived. Built on QSerialPort where Qt has it, and on the system's own
// comm calls under Windows.
class TSerialLine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSerialLine)

public:
    enum class TOpenError { None, Missing, Busy, Denied, Failed };

    // A port the system knows, for the user to pick.
    struct TPortInfo {
        QString Location;
        QString Description;
    };
    static QList<TPortInfo> AvailablePorts();

    explicit TSerialLine(QObject *parent = nullptr);
    // Closes the port, dropping what is still queued.
    ~TSerialLine() override;

    // Opens the port with the connection's speed, parity, stop bits, flow
    // control and DTR. On failure the port stays closed, OpenError() says
    // why, and ErrorText() has the system's words.
    bool Open(const TBoardConnection &c);
    bool IsOpen() const;
    TOpenError OpenError() const { return FOpenError; }
    QString ErrorText() const { return FErrorText; }
    // The group whose members may open the port, for a refusal (Linux).
    QString PortGroup() const { return FPortGroup; }

    // Hands bytes to the system; returns how many it took, -1 when the line
    // failed (Broken follows from the event loop).
    qint64 Write(const char *data, qint64 size);
    // Bytes handed over that have not gone out on the line yet; -1 when
    // the system cannot tell.
    qint64 Queued() const;
    // The bytes that have arrived since the last call; empty when none have
    // or the line failed (Broken follows from the event loop).
    QByteArray Read();
    // Discard: what the system still queues for the line is dropped, so
    // that closing a line that does not move (flow control held) does not
    // wait for it.
    void Close(bool discard);

Q_SIGNALS:
    // The line failed while open; the reason is in ErrorText().
    void Broken();
    // Bytes have arrived for Read(). Where the system gives no such notice
    // (Windows' comm calls here), the owner polls Read() instead.
    void Received();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TOpenError FOpenError = TOpenError::None;
    QString FErrorText;
    QString FPortGroup;
};
