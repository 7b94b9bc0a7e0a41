#include "link/serial/SerialLine.h"

#include "link/BoardConnection.h"
#include "link/serial/OutputQueue.h"

#include <QFile>
#include <QTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The group a device belongs to: the one whose members may open it
// (dialout for serial ports on Debian).
QString DeviceGroup(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        if (const struct group *g = ::getgrgid(st.st_gid); g && st.st_gid != 0)
            return QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("dialout");
}

// Whether the line behind a descriptor has hung up: the device gone (a USB
// adapter pulled out) or the other side of a pseudo-terminal closed.
bool HungUp(qintptr descriptor)
{
    pollfd p{int(descriptor), POLLIN, 0};
    return descriptor >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

struct TSerialLine::TImpl {
    QSerialPort *Port = nullptr;
    // Looks for a hang-up, which QSerialPort of Qt 6.8 reports as no error:
    // it reads an end of file there and waits on.
    QTimer *Watch = nullptr;
};

QList<TSerialLine::TPortInfo> TSerialLine::AvailablePorts()
{
    QList<TPortInfo> ports;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        QStringList about;
        for (const QString &part : {port.description(), port.manufacturer()})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        ports.append({port.systemLocation(), about.join(QStringLiteral(", "))});
    }
    return ports;
}

TSerialLine::TSerialLine(QObject *parent) : QObject(parent), FImpl(std::make_unique<TImpl>()) {}

TSerialLine::~TSerialLine()
{
    Close(true);
}

bool TSerialLine::Open(const TBoardConnection &c)
{
    Close(true);
    FOpenError = TOpenError::None;
    FErrorText.clear();
    FPortGroup.clear();
    const QByteArray path = QFile::encodeName(c.Port);
    // Told apart before opening, as the port reports a refusal and a port
    // held by another program alike; opening it only to ask would move DTR.
    if (::access(path.constData(), F_OK) != 0) {
        FOpenError = TOpenError::Missing;
        FErrorText = SystemError(errno);
        return false;
    }
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        const int error = errno;
        FPortGroup = DeviceGroup(c.Port);
        FOpenError = error == EACCES || error == EPERM ? TOpenError::Denied : TOpenError::Failed;
        FErrorText = SystemError(error);
        return false;
    }

    auto *port = new QSerialPort(this);
    port->setPortName(c.Port);
    port->setBaudRate(c.Baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(c.Parity == TBoardConnection::TParity::Even  ? QSerialPort::EvenParity
                    : c.Parity == TBoardConnection::TParity::Odd ? QSerialPort::OddParity
                                                                 : QSerialPort::NoParity);
    port->setStopBits(c.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port->setFlowControl(c.Flow == TBoardConnection::TFlow::Hardware   ? QSerialPort::HardwareControl
                         : c.Flow == TBoardConnection::TFlow::Software ? QSerialPort::SoftwareControl
                                                                       : QSerialPort::NoFlowControl);
    // Read too: a board that answers (ours) says there whether it took the text.
    if (!port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port->error();
        // Readable and writable, yet refused: another program holds it.
        FOpenError = error == QSerialPort::PermissionError     ? TOpenError::Busy
                     : error == QSerialPort::DeviceNotFoundError ? TOpenError::Missing
                                                                 : TOpenError::Failed;
        FErrorText = port->errorString();
        delete port;
        return false;
    }
    // The system raises DTR as it opens the port; lowered at once. A port
    // without modem control lines (a pseudo-terminal, some adapters) has no
    // DTR to lower, which is no reason to fail.
    if (c.DtrLow && !port->setDataTerminalReady(false)) {
        if (port->error() != QSerialPort::UnsupportedOperationError) {
            FOpenError = TOpenError::Failed;
            FErrorText = port->errorString();
            port->close();
            delete port;
            return false;
        }
        port->clearError();
    }
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && FImpl->Port == port) {
            FImpl->Watch->stop();
            FErrorText = port->errorString();
            emit Broken();
        }
    });
    connect(port, &QSerialPort::readyRead, this, &TSerialLine::Received);
    FImpl->Port = port;
    auto *watch = new QTimer(port);
    watch->setInterval(50);
    connect(watch, &QTimer::timeout, this, [this, port, watch] {
        if (FImpl->Port == port && HungUp(port->handle())) {
            watch->stop();
            FErrorText = SystemError(EIO);
            emit Broken();
        }
    });
    watch->start();
    FImpl->Watch = watch;
    return true;
}

bool TSerialLine::IsOpen() const
{
    return FImpl->Port != nullptr;
}

qint64 TSerialLine::Write(const char *data, qint64 size)
{
    return FImpl->Port ? FImpl->Port->write(data, size) : -1;
}

qint64 TSerialLine::Queued() const
{
    QSerialPort *port = FImpl->Port;
    if (!port)
        return -1;
    const qint64 n = OutputQueue(port->handle());
    if (n < 0)
        return -1;
    return port->bytesToWrite() + n;
}

QByteArray TSerialLine::Read()
{
    return FImpl->Port ? FImpl->Port->readAll() : QByteArray();
}

void TSerialLine::Close(bool discard)
{
    QSerialPort *port = std::exchange(FImpl->Port, nullptr);
    if (!port)
        return;
    std::exchange(FImpl->Watch, nullptr)->stop();
    port->disconnect(this);
    if (port->isOpen()) {
        if (discard)
            port->clear(QSerialPort::Output);
        port->close();
    }
    port->deleteLater();
}
