#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QSettings;

// Where the text for a physical board goes, and how: a serial line, a TCP
// connection (a serial-to-Ethernet adapter or a network controller), or a
// file (a memory card, or a look at what would be sent); plus the bytes that
// go before and after the board string.
struct TBoardConnection
{
    enum class TKind { None, Serial, Tcp, File };
    enum class TParity { None, Even, Odd };
    enum class TFlow { None, Hardware, Software };

    static constexpr int MinBaud = 1200;
    static constexpr int MaxBaud = 921600;
    static constexpr int DefaultBaud = 9600;
    // A frame is a header or a trailer, not a second text.
    static constexpr int MaxFrameBytes = 256;

    TKind Kind = TKind::None;

    // Serial line: the device (/dev/ttyUSB0), 8 data bits.
    QString Port;
    int Baud = DefaultBaud;
    TParity Parity = TParity::None;
    int StopBits = 1;
    TFlow Flow = TFlow::None;
    // Many controllers restart when DTR rises, as Arduino-style boards do.
    bool DtrLow = true;

    // Network.
    QString Host;
    int TcpPort = 0;

    // File.
    QString FileName;

    QByteArray Before;
    QByteArray After;

    // A destination is chosen and complete.
    bool IsSet() const;

    // The destination as the messages name it: "порт /dev/ttyUSB0",
    // "узел board.local:4001", "файл /media/card/line.bin"; English for
    // the command-line tool.
    QString Destination() const;
    QString DestinationEnglish() const;

    bool operator==(const TBoardConnection &) const = default;
};

// Hexadecimal bytes as typed: words of whole bytes between white space
// ("02", "1B 41", "1b41"); nothing on an empty text. std::nullopt for
// anything else, or more than MaxFrameBytes.
std::optional<QByteArray> ParseHexBytes(const QString &text);
// Bytes as ParseHexBytes reads them: "1B 41".
QString HexBytesText(const QByteArray &bytes);

// The connection kept in the program's settings (group "Board"). What cannot
// be read there (a hand-edited file) falls back to its default; a frame that
// is no hexadecimal bytes leaves the connection unset, so that it is asked
// for again rather than sent without the frame.
TBoardConnection LoadBoardConnection(QSettings &settings);
// False when the settings file could not be written.
bool SaveBoardConnection(QSettings &settings, const TBoardConnection &connection);
