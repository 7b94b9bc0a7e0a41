#pragma once

// The other ends of a board's links, made in the test: a pseudo-terminal
// pair for a serial line, and plain sockets on the loopback address.

#include "link/BoardConnection.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal: its slave is the port a link opens by name, its master
// is the board. The test holds the slave open too, so that the master reads
// end of file only once the test has let go of it (ReadToEnd) and the link
// has closed the port.
class TPty
{
public:
    TPty()
    {
        char name[128] = {};
        if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) {
            qWarning("openpty: %s", std::strerror(errno));
            return;
        }
        FName = QString::fromLocal8Bit(name);
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    }
    ~TPty()
    {
        CloseSlave();
        CloseMaster();
    }
    TPty(const TPty &) = delete;
    TPty &operator=(const TPty &) = delete;

    bool IsOpen() const { return FMaster >= 0; }
    QString Name() const { return FName; }
    // The board's end, for a peer that answers (FakeBoard.h).
    int Master() const { return FMaster; }

    // The line's settings as the port set them.
    termios Settings() const
    {
        termios t {};
        ::tcgetattr(FSlave, &t);
        return t;
    }

    // What has arrived so far.
    QByteArray ReadNow()
    {
        QByteArray data;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                continue;
            }
            FEnd = n == 0 || (n < 0 && errno == EIO);
            return data;
        }
    }

    // Everything once nobody holds the slave any more; false in End() when
    // the slave is still open (the port was not closed).
    QByteArray ReadToEnd()
    {
        CloseSlave();
        QByteArray data = ReadNow();
        return data;
    }
    // The last read met the end of the line (EIO: every slave closed).
    bool End() const { return FEnd; }

    void CloseMaster()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }
    void CloseSlave()
    {
        if (FSlave >= 0)
            ::close(FSlave);
        FSlave = -1;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    bool FEnd = false;
    QString FName;
};

// A listening TCP socket on 127.0.0.1 that the test drives by hand: it
// accepts only when asked, so the system's own handshake and queues decide
// what a client meets.
class TLoopbackListener
{
public:
    // Backlog: connections the system completes before anyone accepts them.
    // ReceiveBuffer: bytes each connection takes before the sender must wait
    // (0 leaves the system's default).
    explicit TLoopbackListener(int backlog = 16, int receiveBuffer = 0)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(FSocket, backlog) != 0) {
            qWarning("loopback listener: %s", std::strerror(errno));
            return;
        }
        socklen_t size = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~TLoopbackListener()
    {
        for (int fd : FClients)
            ::close(fd);
        ::close(FSocket);
    }
    TLoopbackListener(const TLoopbackListener &) = delete;
    TLoopbackListener &operator=(const TLoopbackListener &) = delete;

    int Port() const { return FPort; }

    // A client of our own, which fills a place in the backlog.
    bool ConnectClient()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(FPort));
        FClients.append(fd);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    // Accepts the first connection, reads up to size bytes of it and resets
    // it, as a board that fails in the middle.
    QByteArray TakeAndReset(int size)
    {
        const int fd = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return QByteArray();
        QByteArray data(size, '\0');
        const ssize_t n = ::recv(fd, data.data(), size_t(size), 0);
        data.resize(n > 0 ? n : 0);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        return data;
    }

private:
    int FSocket = -1;
    int FPort = 0;
    QList<int> FClients;
};

// The connections the tests send over, to the peers above or to a file:
// the board string alone unless our board's frame is asked for.
using TFrame = TBoardConnection::TFrame;

inline TBoardConnection Serial(const QString &port, int baud = 115200, TFrame frame = TFrame::Raw)
{
    TBoardConnection c;
    c.Kind = TBoardConnection::TKind::Serial;
    c.Frame = frame;
    c.Port = port;
    c.Baud = baud;
    return c;
}

inline TBoardConnection Tcp(int port, const QString &host = QStringLiteral("127.0.0.1"), TFrame frame = TFrame::Raw)
{
    TBoardConnection c;
    c.Kind = TBoardConnection::TKind::Tcp;
    c.Frame = frame;
    c.Host = host;
    c.TcpPort = port;
    return c;
}

inline TBoardConnection File(const QString &name, TFrame frame = TFrame::Raw)
{
    TBoardConnection c;
    c.Kind = TBoardConnection::TKind::File;
    c.Frame = frame;
    c.FileName = name;
    return c;
}
