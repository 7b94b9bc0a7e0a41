#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <optional>

class QSettings;

// Where the text for a physical board goes, and how: a serial line, a TCP
// connection (a serial-to-Ethernet adapter or a network controller), or a
// file (a memory card, or a look at what would be sent); and what is sent:
// the frame of our board, which checks it and answers, or the board string
// alone with the bytes that go before and after it.
struct TBoardConnection
{
    enum class TKind { None, Serial, Tcp, File };
    // Board: the board's frame around the board string (docs/board-protocol.md),
    // and over a line the conversation with the board. Raw: Before, the board
    // string and After, for boards of other makes.
    enum class TFrame { Board, Raw };
    enum class TParity { None, Even, Odd };
    enum class TFlow { None, Hardware, Software };

    static constexpr int MinBaud = 1200;
    static constexpr int MaxBaud = 921600;
    static constexpr int DefaultBaud = 9600;
    // A frame is a header or a trailer, not a second text.
    static constexpr int MaxFrameBytes = 256;

    TKind Kind = TKind::None;
    // A new connection talks to our board; one kept from before this choice
    // existed stays raw (LoadBoardConnection).
    TFrame Frame = TFrame::Board;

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

    // The destination as the messages name it: "port /dev/ttyUSB0",
    // "host board.local:4001", "file /media/card/line.bin"; in Russian
    // ("порт /dev/ttyUSB0") where the program's catalogue is installed, as
    // the window installs it.
    QString Destination() const;

    // What goes on the line or into the file for a board string: its frame,
    // or Before, the board string and After. Empty when the board string is
    // longer than LongestFramed().
    QByteArray Wire(const QByteArray &board) const;
    // The longest board string that our board's frame holds.
    static int LongestFramed();

    bool operator==(const TBoardConnection &) const = default;

    // Last: the macro leaves what follows it private.
    Q_DECLARE_TR_FUNCTIONS(TBoardConnection)
};

// Hexadecimal bytes as typed: words of whole bytes between white space
// ("02", "1B 41", "1b41"); nothing on an empty text. std::nullopt for
// anything else, or more than MaxFrameBytes.
std::optional<QByteArray> ParseHexBytes(const QString &text);
// Bytes as ParseHexBytes reads them: "1B 41".
QString HexBytesText(const QByteArray &bytes);

// The connection kept in the program's settings (group "Board"). What cannot
// be read there (a hand-edited file) falls back to its default; bytes around
// the string that are no hexadecimal bytes, or a choice of what is sent that
// is neither "board" nor "raw", leave the connection unset, so that it is
// asked for again rather than sent otherwise than chosen. A kept connection
// without that choice (an earlier version's) goes on sending raw.
TBoardConnection LoadBoardConnection(QSettings &settings);
// False when the settings file could not be written.
bool SaveBoardConnection(QSettings &settings, const TBoardConnection &connection);
