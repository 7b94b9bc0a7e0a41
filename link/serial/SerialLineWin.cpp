#include "link/serial/SerialLine.h"

#include "link/BoardConnection.h"

#include <QSettings>

#include <algorithm>

#include <windows.h>

// Overlapped writes: WriteFile on a comm port otherwise returns only once the
// bytes are on the line, and the window would wait with it. One write is
// outstanding at a time; its bytes stay in Buffer until it completes.
//
// Reads are overlapped too, with an OVERLAPPED and an event of their own, as
// Microsoft's serial communications examples keep them apart from the
// writes. The port's read time-outs (MAXDWORD between bytes, no totals) make
// a read return at once with what has arrived; Read() asks only for the
// bytes the driver holds (ClearCommError's cbInQue) and is polled by the
// board link's tick, as Windows' comm calls give no notice of their own here.
// A read that the system still reports as pending keeps its buffer until it
// completes or the port is closed.
struct TSerialLine::TImpl {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    OVERLAPPED Overlapped {};
    bool Pending = false;
    QByteArray Buffer;

    OVERLAPPED ReadOverlapped {};
    bool ReadPending = false;
    char ReadBuffer[4096];

    // Takes the bytes of the outstanding read if the system has finished it;
    // false on a failure.
    bool ReapRead(QByteArray *data, QString *error)
    {
        if (!ReadPending)
            return true;
        DWORD got = 0;
        if (GetOverlappedResult(Handle, &ReadOverlapped, &got, FALSE)) {
            ReadPending = false;
            data->append(ReadBuffer, qsizetype(got));
            return true;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return true;
        ReadPending = false;
        *error = qt_error_string(int(code));
        return false;
    }

    // Finishes the outstanding write if the system has; false on a failure.
    bool Reap(QString *error)
    {
        if (!Pending)
            return true;
        DWORD written = 0;
        if (GetOverlappedResult(Handle, &Overlapped, &written, FALSE)) {
            Pending = false;
            return true;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return true;
        Pending = false;
        *error = qt_error_string(int(code));
        return false;
    }
};

QList<TSerialLine::TPortInfo> TSerialLine::AvailablePorts()
{
    // The ports the serial drivers have made, as Windows lists them: the
    // value names are the devices, the data the COM names.
    QSettings map(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"), QSettings::NativeFormat);
    QList<TPortInfo> ports;
    for (const QString &device : map.childKeys()) {
        const QString name = map.value(device).toString();
        if (!name.isEmpty())
            ports.append({name, QString()});
    }
    std::sort(ports.begin(), ports.end(), [](const TPortInfo &a, const TPortInfo &b) {
        // COM2 before COM10.
        return a.Location.size() != b.Location.size() ? a.Location.size() < b.Location.size()
                                                      : a.Location < b.Location;
    });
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
    // COM10 and above open only by their device name; every port does.
    QString path = c.Port;
    if (!path.startsWith(QLatin1String("\\\\.\\")))
        path = QStringLiteral("\\\\.\\") + path;
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A port that another program holds refuses any other opener.
        FOpenError = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? TOpenError::Missing
                     : code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? TOpenError::Busy
                                                                                       : TOpenError::Failed;
        FErrorText = qt_error_string(int(code));
        return false;
    }
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    const auto fail = [&] {
        FOpenError = TOpenError::Failed;
        FErrorText = qt_error_string(int(GetLastError()));
        CloseHandle(h);
        return false;
    };
    if (!GetCommState(h, &dcb))
        return fail();
    dcb.BaudRate = DWORD(c.Baud);
    dcb.ByteSize = 8;
    dcb.fBinary = TRUE;
    dcb.fParity = c.Parity != TBoardConnection::TParity::None;
    dcb.Parity = c.Parity == TBoardConnection::TParity::Even  ? EVENPARITY
                 : c.Parity == TBoardConnection::TParity::Odd ? ODDPARITY
                                                              : NOPARITY;
    dcb.StopBits = c.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    const bool hardware = c.Flow == TBoardConnection::TFlow::Hardware;
    const bool software = c.Flow == TBoardConnection::TFlow::Software;
    dcb.fOutxCtsFlow = hardware;
    dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = software;
    dcb.fInX = software;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // Set with the line's other settings, so DTR is low from the start.
    dcb.fDtrControl = c.DtrLow ? DTR_CONTROL_DISABLE : DTR_CONTROL_ENABLE;
    if (!SetCommState(h, &dcb))
        return fail();
    // A write waits for the line as long as it takes; the board link's own
    // time-out judges a line that does not move. A read returns at once with
    // the bytes already received, even none (COMMTIMEOUTS: ReadIntervalTimeout
    // MAXDWORD with both read totals 0).
    COMMTIMEOUTS timeouts {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(h, &timeouts))
        return fail();
    // What arrived before the port was ours is no answer to anything sent now.
    PurgeComm(h, PURGE_RXCLEAR);
    FImpl->Overlapped = OVERLAPPED {};
    FImpl->ReadOverlapped = OVERLAPPED {};
    FImpl->Overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FImpl->ReadOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!FImpl->Overlapped.hEvent || !FImpl->ReadOverlapped.hEvent) {
        const DWORD code = GetLastError();
        for (HANDLE event : {FImpl->Overlapped.hEvent, FImpl->ReadOverlapped.hEvent})
            if (event)
                CloseHandle(event);
        FImpl->Overlapped = OVERLAPPED {};
        FImpl->ReadOverlapped = OVERLAPPED {};
        SetLastError(code);
        return fail();
    }
    FImpl->Handle = h;
    return true;
}

bool TSerialLine::IsOpen() const
{
    return FImpl->Handle != INVALID_HANDLE_VALUE;
}

qint64 TSerialLine::Write(const char *data, qint64 size)
{
    if (!IsOpen())
        return -1;
    if (!FImpl->Reap(&FErrorText)) {
        QMetaObject::invokeMethod(this, &TSerialLine::Broken, Qt::QueuedConnection);
        return -1;
    }
    if (FImpl->Pending || size <= 0)
        return 0;
    FImpl->Buffer = QByteArray(data, size);
    ResetEvent(FImpl->Overlapped.hEvent);
    if (!WriteFile(FImpl->Handle, FImpl->Buffer.constData(), DWORD(size), nullptr, &FImpl->Overlapped)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) {
            FErrorText = qt_error_string(int(code));
            QMetaObject::invokeMethod(this, &TSerialLine::Broken, Qt::QueuedConnection);
            return -1;
        }
        FImpl->Pending = true;
    }
    return size;
}

qint64 TSerialLine::Queued() const
{
    if (!IsOpen())
        return -1;
    QString error;
    if (!FImpl->Reap(&error))
        return -1;
    // Windows' driver counts the bytes of the outstanding write in the
    // output queue; some serial layers count only what reached the device,
    // so the outstanding write counts whole until it has completed.
    DWORD errors = 0;
    COMSTAT stat {};
    if (!ClearCommError(FImpl->Handle, &errors, &stat))
        return -1;
    return std::max<qint64>(stat.cbOutQue, FImpl->Pending ? FImpl->Buffer.size() : 0);
}

QByteArray TSerialLine::Read()
{
    QByteArray data;
    if (!IsOpen())
        return data;
    const auto broken = [&](const QString &error) {
        FErrorText = error;
        QMetaObject::invokeMethod(this, &TSerialLine::Broken, Qt::QueuedConnection);
        return data;
    };
    // A few reads at most: what the driver holds now, not a loop on a line
    // that keeps on sending.
    for (int round = 0; round < 4; ++round) {
        QString error;
        if (!FImpl->ReapRead(&data, &error))
            return broken(error);
        if (FImpl->ReadPending)
            return data;
        DWORD errors = 0;
        COMSTAT stat {};
        if (!ClearCommError(FImpl->Handle, &errors, &stat))
            return broken(qt_error_string(int(GetLastError())));
        if (stat.cbInQue == 0)
            return data;
        const DWORD want = std::min<DWORD>(stat.cbInQue, DWORD(sizeof FImpl->ReadBuffer));
        ResetEvent(FImpl->ReadOverlapped.hEvent);
        // The count comes from GetOverlappedResult, also for a read that
        // completes at once (the documented way for an overlapped handle).
        if (!ReadFile(FImpl->Handle, FImpl->ReadBuffer, want, nullptr, &FImpl->ReadOverlapped)) {
            const DWORD code = GetLastError();
            if (code != ERROR_IO_PENDING)
                return broken(qt_error_string(int(code)));
        }
        FImpl->ReadPending = true;
    }
    QString error;
    if (!FImpl->ReapRead(&data, &error))
        return broken(error);
    return data;
}

void TSerialLine::Close(bool discard)
{
    if (!IsOpen())
        return;
    PurgeComm(FImpl->Handle, PURGE_RXABORT | PURGE_RXCLEAR);
    if (discard)
        PurgeComm(FImpl->Handle, PURGE_TXABORT | PURGE_TXCLEAR);
    if (FImpl->Pending || FImpl->ReadPending) {
        // The buffers must outlive their reads and writes: wait until they
        // have ended, which the purge or the cancel makes prompt.
        CancelIo(FImpl->Handle);
        DWORD count = 0;
        if (FImpl->Pending)
            GetOverlappedResult(FImpl->Handle, &FImpl->Overlapped, &count, TRUE);
        if (FImpl->ReadPending)
            GetOverlappedResult(FImpl->Handle, &FImpl->ReadOverlapped, &count, TRUE);
        FImpl->Pending = false;
        FImpl->ReadPending = false;
    }
    CloseHandle(FImpl->Handle);
    CloseHandle(FImpl->Overlapped.hEvent);
    CloseHandle(FImpl->ReadOverlapped.hEvent);
    FImpl->Handle = INVALID_HANDLE_VALUE;
    FImpl->Overlapped = OVERLAPPED {};
    FImpl->ReadOverlapped = OVERLAPPED {};
    FImpl->Buffer.clear();
}
