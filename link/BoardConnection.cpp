/*
 * Keeps a board connection in the "Board" group of QSettings and turns a board string into the
 * bytes to send. Enum choices are stored as words through name tables, and the bytes around a raw
 * string as hexadecimal text, so loading undoes saving field by field. Loading replaces unreadable
 * values with defaults, but resets the kind to None when the frame choice or the surrounding bytes
 * cannot be read, which makes IsSet() false.
 */
#include "link/BoardConnection.h"

#include "board/core/BoardFrame.h"

#include <QSettings>

#include <algorithm>
#include <array>

namespace {

const QString Group = QStringLiteral("Board");

// The value itself is the index, without a bounds check, so a table lists its names in the order
// of the enumerators.
template <typename Enum, size_t N>
QString NameOf(Enum value, const std::array<QString, N> &names)
{
    return names[size_t(value)];
}

// The inverse of NameOf. The match is exact, case included: "TCP" is not "tcp" and gives the
// fallback.
template <typename Enum, size_t N>
Enum ValueOf(const QString &name, const std::array<QString, N> &names, Enum fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return Enum(i);
    return fallback;
}

const std::array<QString, 4> KindNames{QString(), QStringLiteral("serial"), QStringLiteral("tcp"),
                                       QStringLiteral("file")};
const std::array<QString, 3> ParityNames{QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")};
const std::array<QString, 2> FrameNames{QStringLiteral("board"), QStringLiteral("raw")};
const std::array<QString, 3> FlowNames{QStringLiteral("none"), QStringLiteral("hardware"),
                                       QStringLiteral("software")};

// ASCII only. ParseHexBytes needs this check because QByteArray::fromHex skips foreign characters
// instead of reporting them.
bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A number out of range is not clamped: a stored baud of 300 gives the default 9600, not the
// minimum 1200.
int IntIn(const QVariant &value, int low, int high, int fallback)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

QString HostAndPort(const QString &host, int port)
{
    // An IPv6 address keeps its colons apart from the port's.
    return host.contains(u':') ? QStringLiteral("[%1]:%2").arg(host).arg(port) : QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

// Looks only at the fields of the chosen kind; what is left over from another kind does not
// matter.
bool TBoardConnection::IsSet() const
{
    switch (Kind) {
    case TKind::None:
        return false;
    case TKind::Serial:
        return !Port.isEmpty();
    case TKind::Tcp:
        return !Host.isEmpty() && TcpPort >= 1 && TcpPort <= 65535;
    case TKind::File:
        return !FileName.isEmpty();
    }
    return false;
}

QString TBoardConnection::Destination() const
{
    switch (Kind) {
    case TKind::None:
        return tr("no board");
    case TKind::Serial:
        return tr("port %1").arg(Port);
    case TKind::Tcp:
        return tr("host %1").arg(HostAndPort(Host, TcpPort));
    case TKind::File:
        return tr("file %1").arg(FileName);
    }
    return {};
}

QByteArray TBoardConnection::Wire(const QByteArray &board) const
{
    if (Frame == TFrame::Raw)
        return Before + board + After;
    // Keeps the casts to uint16_t below lossless: at the limit, the string plus the overhead is
    // exactly 0xFFFF. Raw strings have no such limit.
    if (board.size() > LongestFramed())
        return {};
    QByteArray frame(board.size() + BoardFrame::Overhead, '\0');
    const uint16_t size = BoardFrame::Write(BoardFrame::Text, reinterpret_cast<const uint8_t *>(board.constData()),
                                            uint16_t(board.size()), reinterpret_cast<uint8_t *>(frame.data()),
                                            uint16_t(frame.size()));
    // Write reports how many bytes the frame really took; the rest of the buffer must not be sent.
    frame.resize(size);
    return frame;
}

int TBoardConnection::LongestFramed()
{
    return 0xFFFF - BoardFrame::Overhead;
}

std::optional<QByteArray> ParseHexBytes(const QString &text)
{
    QByteArray bytes;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace()) {
            if (!IsHexDigit(text[i]))
                return std::nullopt;
            ++i;
        }
        // A word must hold whole bytes: "1B4" has three digits and is refused, as is "1 B", whose
        // words have one each.
        if ((i - start) % 2 != 0)
            return std::nullopt;
        bytes += QByteArray::fromHex(text.mid(start, i - start).toLatin1());
        // Checked after each word, so 256 bytes pass and 257 do not.
        if (bytes.size() > TBoardConnection::MaxFrameBytes)
            return std::nullopt;
    }
    return bytes;
}

QString HexBytesText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

TBoardConnection LoadBoardConnection(QSettings &settings)
{
    using C = TBoardConnection;
    C c;
    settings.beginGroup(Group);
    c.Kind = ValueOf(settings.value(QStringLiteral("Connection")).toString(), KindNames, C::TKind::None);
    // Kept before the choice existed: the bytes it sent then.
    const QString frame = settings.value(QStringLiteral("Frame"), settings.contains(QStringLiteral("Connection"))
                                                                      ? FrameNames[size_t(C::TFrame::Raw)]
                                                                      : FrameNames[size_t(C::TFrame::Board)])
                              .toString();
    // Looked up separately, because ValueOf's fallback would hide an unknown word: "Raw" would
    // silently become Board.
    const bool frameKnown = std::find(FrameNames.begin(), FrameNames.end(), frame) != FrameNames.end();
    c.Frame = ValueOf(frame, FrameNames, C::TFrame::Board);
    c.Port = settings.value(QStringLiteral("SerialPort")).toString();
    c.Baud = IntIn(settings.value(QStringLiteral("Baud")), C::MinBaud, C::MaxBaud, C::DefaultBaud);
    c.Parity = ValueOf(settings.value(QStringLiteral("Parity")).toString(), ParityNames, C::TParity::None);
    c.StopBits = IntIn(settings.value(QStringLiteral("StopBits")), 1, 2, 1);
    c.Flow = ValueOf(settings.value(QStringLiteral("FlowControl")).toString(), FlowNames, C::TFlow::None);
    c.DtrLow = settings.value(QStringLiteral("DtrLow"), true).toBool();
    c.Host = settings.value(QStringLiteral("Host")).toString().trimmed();
    // The fallback 0 is itself no valid port, so IsSet() refuses a TCP connection whose port was
    // unreadable.
    c.TcpPort = IntIn(settings.value(QStringLiteral("TcpPort")), 1, 65535, 0);
    c.FileName = settings.value(QStringLiteral("File")).toString();
    const std::optional<QByteArray> before = ParseHexBytes(settings.value(QStringLiteral("Before")).toString());
    const std::optional<QByteArray> after = ParseHexBytes(settings.value(QStringLiteral("After")).toString());
    settings.endGroup();
    // Both or neither: one unreadable side leaves both empty. The other fields keep what was read,
    // only the kind is reset.
    if (before && after) {
        c.Before = *before;
        c.After = *after;
    } else {
        c.Kind = C::TKind::None;
    }
    if (!frameKnown)
        c.Kind = C::TKind::None;
    return c;
}

bool SaveBoardConnection(QSettings &settings, const TBoardConnection &c)
{
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("Connection"), NameOf(c.Kind, KindNames));
    // Written along with "Connection", so that the next load does not take this connection for an
    // old one and default to raw.
    settings.setValue(QStringLiteral("Frame"), NameOf(c.Frame, FrameNames));
    settings.setValue(QStringLiteral("SerialPort"), c.Port);
    settings.setValue(QStringLiteral("Baud"), c.Baud);
    settings.setValue(QStringLiteral("Parity"), NameOf(c.Parity, ParityNames));
    settings.setValue(QStringLiteral("StopBits"), c.StopBits);
    settings.setValue(QStringLiteral("FlowControl"), NameOf(c.Flow, FlowNames));
    settings.setValue(QStringLiteral("DtrLow"), c.DtrLow);
    settings.setValue(QStringLiteral("Host"), c.Host);
    settings.setValue(QStringLiteral("TcpPort"), c.TcpPort);
    settings.setValue(QStringLiteral("File"), c.FileName);
    settings.setValue(QStringLiteral("Before"), HexBytesText(c.Before));
    settings.setValue(QStringLiteral("After"), HexBytesText(c.After));
    settings.endGroup();
    // QSettings may put off writing; syncing first lets status() tell whether this save reached
    // the file.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
