// lumo-cli: the editor's board string encoder and board emulator for scripts,
// without a window.
#include "app/BoardInfo.h"
#include "app/CliArguments.h"
#include "app/GifWriter.h"
#include "board/BoardDots.h"
#include "board/BoardSimulator.h"
#include "editor/Decoder.h"
#include "editor/Encoder.h"
#include "link/BoardConnection.h"
#include "link/BoardLink.h"
#include "platform/Translations.h"
#include "text/Exceptions.h"
#include "text/FileReason.h"
#include "text/FieldDocument.h"
#include "text/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <QTextDocument>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The ranges and defaults in this text are written out by hand and repeat the constants and option
// tables below, so a change there has to be made here too. The pause sign is given as its two
// UTF-8 bytes; the escape ends before the N only because N is no hexadecimal digit.
const char Usage[] =
    "Usage: lumo-cli encode FILE [--raw]\n"
    "       lumo-cli decode [--hex] FILE|- [-o OUT]\n"
    "       lumo-cli info FILE [--json] [--columns N]\n"
    "       lumo-cli render FILE [--columns N] [--dot PIXELS] [--steps N]\n"
    "                            [--png DIR | --gif OUT | --text]\n"
    "       lumo-cli send FILE (--serial DEVICE [SERIAL OPTIONS] | --tcp HOST:PORT\n"
    "                           | -o OUT) [--frame board | --frame raw\n"
    "                           [--before HEX] [--after HEX]] [--timeout S]\n"
    "       lumo-cli --help | --version\n"
    "\n"
    "encode   loads FILE (RTF, or plain text) into the editor's text field and\n"
    "         prints its board string as upper-case hexadecimal bytes separated\n"
    "         by spaces, on one line; with --raw, the bytes themselves.\n"
    "\n"
    "decode   turns a board string back into an RTF document with the same\n"
    "         characters, colours and modes, pauses as \"\xC2\xB6N\"; encode gives\n"
    "         the same board string for it. FILE holds the raw bytes, or with\n"
    "         --hex the hexadecimal text that encode prints; - reads the standard\n"
    "         input. The document goes to the standard output, or with -o to OUT,\n"
    "         which is replaced only once it is completely written. Bytes that no\n"
    "         encoder writes are listed with their offset (from 0), and nothing\n"
    "         is written.\n"
    "\n"
    "info     prints what the board makes of FILE: its characters (line breaks\n"
    "         left out, a pause marker counted as two), the length of its board\n"
    "         string in bytes, the character cells on the board (a pause takes\n"
    "         two), the seconds one pass of the text takes on the board's\n"
    "         simulated clock (40 dot columns a second and the pauses; the text\n"
    "         repeats without a gap), and every character that the board shows\n"
    "         otherwise than typed, with its position (from 1) and what the board\n"
    "         shows, each with its code (U+00A0), as some are invisible or look\n"
    "         alike. --json prints the same as one JSON object. --columns N gives\n"
    "         the board's width in dots on which the pass is timed (default 126);\n"
    "         as the text follows itself without a gap, a pass takes as long on\n"
    "         any width.\n"
    "\n"
    "render   shows the board string of FILE on an emulated board of 8 rows, as\n"
    "         the editor's emulator does, and runs N steps of 25 ms on a simulated\n"
    "         clock, so the frames are the same on every machine. Frame k is the\n"
    "         picture that step k drew, before it moved the text.\n"
    "         --columns N   dots across, 1 to 1000 (default 126)\n"
    "         --dot PIXELS  pixels per dot, 1 to 50 (default 3)\n"
    "         --steps N     steps to run, 0 to 99999 (default 240: 6 seconds);\n"
    "                       1 or more with --gif, as a GIF needs a picture\n"
    "         --gif without --steps runs the text until it has filled the board\n"
    "         and then writes exactly one pass of it, so the GIF loops without\n"
    "         a jump.\n"
    "         --png DIR     writes frame k as DIR/frame-0000k.png (five digits);\n"
    "                       DIR is made if missing\n"
    "         --gif OUT     writes an animated GIF that loops for ever; GIF delays\n"
    "                       count hundredths of a second, so the frames last 20 and\n"
    "                       30 ms in turn: 25 ms on average, never more than 5 ms\n"
    "                       off the board's clock\n"
    "         --text        prints each frame as 8 lines of one character per dot\n"
    "                       ('.' off, 'R' 'G' 'Y' lit) and an empty line\n"
    "         With no output option the frames are drawn and dropped, so that the\n"
    "         cost of a step can be timed.\n"
    "\n"
    "send     sends the board string of FILE, as encode --raw writes it, to a\n"
    "         physical board. It reads no settings of the editor's.\n"
    "         --frame raw      (default) the board string alone, with the bytes\n"
    "                          of --before in front of it and those of --after\n"
    "                          behind it; done once the bytes have left\n"
    "         --frame board    the frame of our board (lumo's firmware): the\n"
    "                          tool pings until the board answers (up to 4 s, as\n"
    "                          opening the port resets an Arduino), asks for its\n"
    "                          information, refuses a text longer than the board\n"
    "                          takes before sending it, and is done only when the\n"
    "                          board says it took the text (within 1.2 s and 4 ms\n"
    "                          a byte of the last byte); into a file (-o) the\n"
    "                          frame is written\n"
    "         --serial DEVICE  a serial port such as /dev/ttyUSB0, 8 data bits;\n"
    "                          DTR is kept low, so that the board's controller\n"
    "                          does not restart, unless --dtr high\n"
    "           --baud N       1200 to 921600 (default 9600)\n"
    "           --parity P     none, even or odd (default none)\n"
    "           --stop-bits N  1 or 2 (default 1)\n"
    "           --flow F       none, hardware (RTS/CTS) or software (XON/XOFF)\n"
    "                          (default none)\n"
    "           --dtr D        low or high (default low)\n"
    "         --tcp HOST:PORT  a TCP connection, [ADDRESS]:PORT for IPv6; done\n"
    "                          once the board has acknowledged every byte\n"
    "         -o OUT           writes the bytes to OUT, which is replaced only\n"
    "                          once it is completely written\n"
    "         --before HEX, --after HEX\n"
    "                          hexadecimal bytes such as 02 or \"1B 41\" (up to\n"
    "                          256 each; default none), with --frame raw only\n"
    "         --timeout S      seconds to connect, and the longest wait without a\n"
    "                          byte going out, 1 to 3600 (default 10)\n"
    "         One line on the standard error names the destination and the\n"
    "         reason of a failure: the system's, or the board's own when it\n"
    "         refuses the text or does not answer in time.\n"
    "\n"
    "Exit status: 0 done (for send with --frame board: the board took the text),\n"
    "1 the file could not be read, encoded, decoded, written or sent, or the\n"
    "board refused it or did not answer, 2 bad usage.\n";

const char UsageHint[] = "Try \"lumo-cli --help\" for the commands and their options.\n";

// Shared by render and info, so without --columns both work on a board of the same width.
constexpr int DefaultColumns = 126;
// No option changes the height; the usage text promises 8 lines for each frame of --text.
constexpr int BoardRows = 8;
constexpr int DefaultDotSize = 3;
constexpr int DefaultSteps = 240;

// The checked form of render's arguments, as RenderOptionsOf fills it and Render reads it.
struct RenderOptions
{
    QString File;
    int Columns = DefaultColumns;
    int DotSize = DefaultDotSize;
    // Not used when OnePass is set: Render then works out the number itself.
    int Steps = DefaultSteps;
    // A GIF without --steps: one pass of the text, which loops without a jump.
    bool OnePass = false;
    // One value is enough, as the three output options share a group and exclude each other.
    enum class Output { None, Png, Gif, Text } Target = Output::None;
    // The folder for Png, the file for Gif; empty for the other outputs.
    QString Path;
};

// Results are not looked at here. The flush makes a failed write show in the stream's error flag,
// which RunCommand asks for after the work.
void Write(std::FILE *to, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

QByteArray Hex(const QByteArray &bytes)
{
    // The bytes 1b 41 give "1B 41", with no space at the end.
    return bytes.toHex(' ').toUpper();
}

// Qt's own notes (fonts, runtime folders) are no output of this tool; its
// critical and fatal messages are, as they say why the tool fails.
void QtMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        Write(stderr, "lumo-cli: " + qFormatLogMessage(type, context, message).toLocal8Bit() + '\n');
}

using TKind = TCliOption::TKind;

// An option given by its name alone is a Flag, the default kind. The fields of the longer entries
// follow the order in TCliOption: name, kind, low, high, path kind, group, choices.
const TCliCommand EncodeCommand{QStringLiteral("encode"), {{QStringLiteral("--raw")}}};
// The closing true is DashIsFile: decode alone takes "-" as its file.
const TCliCommand DecodeCommand{QStringLiteral("decode"),
                                {{QStringLiteral("--hex")},
                                 {QStringLiteral("-o"), TKind::Path, 0, 0, QStringLiteral("file name")}},
                                QStringLiteral("a FILE, or - for the standard input"),
                                true};
const TCliCommand InfoCommand{QStringLiteral("info"),
                              {{QStringLiteral("--json")},
                               {QStringLiteral("--columns"), TKind::Number, 1, 1000}}};
// The upper limit of --steps keeps frame numbers within the five digits of the PNG names.
const TCliCommand RenderCommand{
    QStringLiteral("render"),
    {{QStringLiteral("--columns"), TKind::Number, 1, 1000},
     {QStringLiteral("--dot"), TKind::Number, 1, 50},
     {QStringLiteral("--steps"), TKind::Number, 0, 99999},
     {QStringLiteral("--png"), TKind::Path, 0, 0, QStringLiteral("folder name"), QStringLiteral("output")},
     {QStringLiteral("--gif"), TKind::Path, 0, 0, QStringLiteral("file name"), QStringLiteral("output")},
     {QStringLiteral("--text"), TKind::Flag, 0, 0, {}, QStringLiteral("output")}}};

// Objects of one source file are initialised in the order they are written, so this and the next
// constant must stay above SendCommand, which copies them.
const QString Destination = QStringLiteral("destination");
const QString HexBytes = QStringLiteral("hexadecimal bytes such as 02 or \"1B 41\"");
// The options that SendOptionsOf refuses without --serial. A new serial option belongs both here
// and in the table below.
const QStringList SerialOptions{QStringLiteral("--baud"), QStringLiteral("--parity"), QStringLiteral("--stop-bits"),
                                QStringLiteral("--flow"), QStringLiteral("--dtr")};
// The shared group allows at most one destination; that there is one at all is checked in
// SendOptionsOf. --before and --after are of kind Text because an empty value is allowed there,
// which a Path would refuse.
const TCliCommand SendCommand{
    QStringLiteral("send"),
    {{QStringLiteral("--serial"), TKind::Path, 0, 0, QStringLiteral("device name"), Destination},
     {QStringLiteral("--tcp"), TKind::Text, 0, 0, QStringLiteral("HOST:PORT"), Destination},
     {QStringLiteral("-o"), TKind::Path, 0, 0, QStringLiteral("file name"), Destination},
     {QStringLiteral("--baud"), TKind::Number, TBoardConnection::MinBaud, TBoardConnection::MaxBaud},
     {QStringLiteral("--parity"), TKind::Choice, 0, 0, {}, {}, {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")}},
     {QStringLiteral("--stop-bits"), TKind::Choice, 0, 0, {}, {}, {QStringLiteral("1"), QStringLiteral("2")}},
     {QStringLiteral("--flow"), TKind::Choice, 0, 0, {}, {},
      {QStringLiteral("none"), QStringLiteral("hardware"), QStringLiteral("software")}},
     {QStringLiteral("--dtr"), TKind::Choice, 0, 0, {}, {}, {QStringLiteral("low"), QStringLiteral("high")}},
     {QStringLiteral("--frame"), TKind::Choice, 0, 0, {}, {}, {QStringLiteral("board"), QStringLiteral("raw")}},
     {QStringLiteral("--before"), TKind::Text, 0, 0, HexBytes},
     {QStringLiteral("--after"), TKind::Text, 0, 0, HexBytes},
     {QStringLiteral("--timeout"), TKind::Number, 1, 3600}}};

// In seconds, as --timeout is; Send converts it.
constexpr int DefaultSendTimeout = 10;

// "host:port", "[2001:db8::1]:port".
bool ReadHostPort(const QString &text, TBoardConnection &to)
{
    // The last colon parts off the port, so those inside an IPv6 address stay with the host:
    // "[2001:db8::1]:9100" splits into "[2001:db8::1]" and "9100". A missing colon gives -1 and a
    // leading one 0; both are refused.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // An address with colons needs its brackets. Without them "2001:db8::1" would be split into
    // the host "2001:db8:" and the port 1.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return false;
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    // toInt would also accept a sign, as in "+80", so each character must be a digit.
    for (QChar c : text.mid(colon + 1))
        ok = ok && c >= u'0' && c <= u'9';
    // The host is tested after its brackets are gone, so "[]:80" is refused as empty.
    if (!ok || port < 1 || port > 65535 || host.isEmpty() || host.contains(u' '))
        return false;
    // The target is written only after all checks, so a refused text leaves it unchanged.
    to.Host = host;
    to.TcpPort = port;
    return true;
}

// The checked form of send's arguments: what to load, where it goes and how long to wait.
struct TSendOptions
{
    QString File;
    TBoardConnection To;
    int Timeout = DefaultSendTimeout;
};

// Makes the checks that involve more than one option, which ParseCliArguments does not know, and
// fills the connection. It runs before the file is loaded, so bad usage is reported without
// touching file or board.
TSendOptions SendOptionsOf(const TCliArguments &args)
{
    TSendOptions options;
    options.File = args.File;
    options.Timeout = args.Number(QStringLiteral("--timeout"), DefaultSendTimeout);
    TBoardConnection &to = options.To;
    if (args.Has(QStringLiteral("--serial"))) {
        to.Kind = TBoardConnection::TKind::Serial;
        to.Port = args.Values.value(QStringLiteral("--serial"));
        to.Baud = args.Number(QStringLiteral("--baud"), TBoardConnection::DefaultBaud);
        // A choice that was not given reads as an empty string. It matches neither comparison and
        // falls to the last branch, the default; flow below works the same way.
        const QString parity = args.Values.value(QStringLiteral("--parity"));
        to.Parity = parity == QStringLiteral("even") ? TBoardConnection::TParity::Even
                    : parity == QStringLiteral("odd") ? TBoardConnection::TParity::Odd
                                                      : TBoardConnection::TParity::None;
        to.StopBits = args.Number(QStringLiteral("--stop-bits"), 1);
        const QString flow = args.Values.value(QStringLiteral("--flow"));
        to.Flow = flow == QStringLiteral("hardware")   ? TBoardConnection::TFlow::Hardware
                  : flow == QStringLiteral("software") ? TBoardConnection::TFlow::Software
                                                       : TBoardConnection::TFlow::None;
        // Only the word "high" raises DTR; a missing --dtr keeps it low.
        to.DtrLow = args.Values.value(QStringLiteral("--dtr")) != QStringLiteral("high");
    } else {
        // These would have no effect on TCP or a file, so they are refused and not silently
        // dropped.
        for (const QString &option : SerialOptions)
            if (args.Has(option))
                throw TUsageError(QStringLiteral("%1 is for --serial only").arg(option));
        if (args.Has(QStringLiteral("--tcp"))) {
            to.Kind = TBoardConnection::TKind::Tcp;
            const QString tcp = args.Values.value(QStringLiteral("--tcp"));
            // Fills in Host and TcpPort when it succeeds.
            if (!ReadHostPort(tcp, to))
                throw TUsageError(QStringLiteral("--tcp must be HOST:PORT with a port from 1 to 65535 "
                                                 "([ADDRESS]:PORT for IPv6), not \"%1\"").arg(tcp));
        } else if (args.Has(QStringLiteral("-o"))) {
            to.Kind = TBoardConnection::TKind::File;
            to.FileName = args.Values.value(QStringLiteral("-o"));
        } else {
            // Reached when none of the three destinations was given, which the option table cannot
            // demand.
            throw TUsageError(QStringLiteral("send needs a destination: --serial DEVICE, --tcp HOST:PORT or -o OUT"));
        }
    }
    // What scripts sent before the choice existed stays the default.
    to.Frame = args.Values.value(QStringLiteral("--frame")) == QStringLiteral("board") ? TBoardConnection::TFrame::Board
                                                                                      : TBoardConnection::TFrame::Raw;
    // Each round pairs an option's name with a pointer to the field it fills, so both options go
    // through the same checks.
    for (const auto &[name, frame] : {std::pair{QStringLiteral("--before"), &to.Before},
                                      std::pair{QStringLiteral("--after"), &to.After}}) {
        // Has is true for an empty value too, so even --before "" is refused with the board's
        // frame.
        if (args.Has(name) && to.Frame == TBoardConnection::TFrame::Board)
            throw TUsageError(QStringLiteral("%1 is for --frame raw only; our board's frame has no bytes around it")
                                  .arg(name));
        const QString text = args.Values.value(name);
        // An option that was not given arrives here as an empty text, so sends without these
        // options depend on ParseHexBytes accepting one.
        const std::optional<QByteArray> bytes = ParseHexBytes(text);
        if (!bytes)
            throw TUsageError(QStringLiteral("%1 must be %2, at most %3 bytes, not \"%4\"")
                                  .arg(name, HexBytes)
                                  .arg(TBoardConnection::MaxFrameBytes)
                                  .arg(text));
        *frame = *bytes;
    }
    return options;
}

// Turns the parsed arguments into RenderOptions and makes the one check that joins two options: a
// GIF with 0 steps.
RenderOptions RenderOptionsOf(const TCliArguments &args)
{
    RenderOptions options;
    options.File = args.File;
    options.Columns = args.Number(QStringLiteral("--columns"), DefaultColumns);
    options.DotSize = args.Number(QStringLiteral("--dot"), DefaultDotSize);
    options.Steps = args.Number(QStringLiteral("--steps"), DefaultSteps);
    if (args.Has(QStringLiteral("--png"))) {
        options.Target = RenderOptions::Output::Png;
        options.Path = args.Values.value(QStringLiteral("--png"));
    } else if (args.Has(QStringLiteral("--gif"))) {
        options.Target = RenderOptions::Output::Gif;
        options.Path = args.Values.value(QStringLiteral("--gif"));
        // An explicit --steps decides the length of the GIF even when it equals the default.
        options.OnePass = !args.Has(QStringLiteral("--steps"));
        // A GIF without a picture is no image that viewers open.
        if (options.Steps == 0)
            throw TUsageError(NumberRule(QStringLiteral("--steps"), 1, 99999, QStringLiteral("0")) + QStringLiteral(" with --gif"));
    } else if (args.Has(QStringLiteral("--text"))) {
        options.Target = RenderOptions::Output::Text;
    }
    return options;
}

// The document as the editor's field holds it once the file is loaded; the
// loader's own message names the system's reason already.
void LoadDocument(QTextDocument &document, const QString &file)
{
    FieldDocument::Load(document, file);
}

// Prints the message on the standard error, with a full stop if it has none, and returns the exit
// status for a failed command. Messages of several lines, as decode makes them, end each line with
// a stop already.
int Fail(const Exception &e)
{
    QString message = e.Message();
    if (!message.endsWith(u'.'))
        message += u'.';
    Write(stderr, message.toLocal8Bit() + '\n');
    return 1;
}

// Runs a command: what it throws, or output that did not reach the standard
// output, is reported and gives exit status 1.
template <typename Work>
int RunCommand(Work &&work)
{
    // The work's local objects are destroyed before the handler runs. An unfinished GifWriter, for
    // instance, has dropped its temporary file by the time the message is printed.
    try {
        work();
        // Asked after the work, because Write reports nothing itself: without this a full disk
        // behind a redirected output would end with status 0.
        if (std::ferror(stdout))
            throw EStreamError(QStringLiteral("Cannot write the standard output"));
        return 0;
    } catch (const Exception &e) {
        return Fail(e);
    }
}

// Loads a file and gives its board string. Encode, Render and Send all take their bytes from here,
// so they work on the same string; Info repeats the steps because it needs the document as well.
QByteArray BoardString(const QString &file)
{
    QTextDocument document;
    LoadDocument(document, file);
    return WinToDos(AttrTxtToStr(document));
}

int Encode(const QString &file, bool raw)
{
    return RunCommand([&] {
        const QByteArray board = BoardString(file);
        // The line feed belongs to the hexadecimal form only, as + binds tighter than ?:. Raw
        // output gets no extra byte.
        Write(stdout, raw ? board : Hex(board) + '\n');
    });
}

// Writes one frame through a temporary file, so an older picture of that name stays until commit
// replaces it.
void SavePng(const QImage &frame, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(frame)) {
        // An error of the file is preferred, as it carries the system's reason, such as a full
        // disk; the writer's own text serves for other failures. It is read before cancelWriting
        // works on the same file.
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        throw EStreamError(QStringLiteral("Cannot write file %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw EStreamError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

// The colours of the dot pictures, black first: every pixel a frame can hold.
QList<QRgb> DotColours()
{
    // Black in first place is kept if GifWriter has to cut the palette, and it is also the colour
    // that pads the table there.
    QList<QRgb> colours{qRgb(0, 0, 0)};
    for (const QImage *dot : {&OffDot, &RedDot, &GreenDot, &YellowDot}) {
        const QImage image = dot->convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // RGB32 rows can be read as QRgb. The top byte is then set to opaque, as
            // GifWriter::IndexOf does, so one colour is not listed twice.
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (!colours.contains(line[x] | 0xFF000000u))
                    colours.append(line[x] | 0xFF000000u);
        }
    }
    return colours;
}

// Prepares the output, then runs the simulator step by step and hands each picture to the chosen
// target. Any failure on the way ends in RunCommand with status 1.
int Render(const RenderOptions &options)
{
    return RunCommand([&] {
        // Comes first, so a file that cannot be loaded leaves no folder and no GIF behind.
        const QByteArray text = BoardString(options.File);

        QString pngDir;
        if (options.Target == RenderOptions::Output::Png) {
            pngDir = QDir::cleanPath(options.Path);
            // mkpath also succeeds when the folder is there already; parents that are missing are
            // made too.
            if (!QDir().mkpath(pngDir))
                throw EFCreateError(QStringLiteral("Cannot create directory %1").arg(options.Path));
        }

        // The board of the main window, with the setters in its order.
        auto simulator = std::make_unique<TBoardSimulator>(std::uint16_t(options.Columns), BoardRows, options.DotSize);

        // Stays null for the other targets. It takes its size from the simulator's frame, the same
        // source the frames come from, so AddFrame's size check is met. If a step throws, its
        // destructor cancels the file.
        std::unique_ptr<GifWriter> gif;
        if (options.Target == RenderOptions::Output::Gif)
            gif = std::make_unique<GifWriter>(options.Path, simulator->Frame().width(), simulator->Frame().height(),
                                              DotColours());

        int steps = options.Steps;
        if (options.OnePass) {
            // Only filled because PassMilliseconds asks for it. That function runs a simulator of
            // its own, so the one here has not moved. A pass of 10000 ms gives 10000 / 25 = 400
            // steps; a result of 0 is raised to 1, as Finish refuses a GIF without frames.
            int cells = 0;
            // Steps of 25 ms; a text without cells gets its one blank frame.
            steps = int(qMax<std::int64_t>(1, PassMilliseconds(text, options.Columns, cells) / 25));
        }

        simulator->ShowText(text);
        for (int k = 1; k <= steps; ++k) {
            // The result is not used, so exactly as many pictures come out as steps were asked
            // for. The picture is taken after the call, so frame 1 is what the first step drew.
            simulator->Step();
            switch (options.Target) {
            case RenderOptions::Output::None:
                break;
            case RenderOptions::Output::Text: {
                // join puts no line feed after the last row: of the two added below, one ends that
                // row and the other makes the empty line.
                QByteArray lines = simulator->FrameText().join('\n');
                lines += "\n\n";
                Write(stdout, lines);
                break;
            }
            case RenderOptions::Output::Png:
                // Frame 7 becomes frame-00007.png. The zeros make the names sort in the order of
                // the frames.
                SavePng(simulator->Frame(), QDir(pngDir).filePath(QStringLiteral("frame-%1.png").arg(k, 5, 10, QLatin1Char('0'))));
                break;
            // The delays are differences of rounded end times, so the rounding does not add up:
            // 240 frames come to 240 * 5 / 2 = 600 hundredths, the 6 seconds of the simulated
            // clock.
            case RenderOptions::Output::Gif:
                // Frame k ends at k * 25 ms, rounded down to a hundredth: 2, 3, 2, 3, ...
                gif->AddFrame(simulator->Frame(), k * 5 / 2 - (k - 1) * 5 / 2);
                break;
            }
        }
        // Only here does the GIF replace the target file; an exception in the loop skips it.
        if (gif)
            gif->Finish();
    });
}

// Reads the whole input into memory, from the standard input for "-" or from the named file, and
// throws if it cannot be opened or read to its end.
QByteArray ReadInput(const QString &file)
{
    if (file == QStringLiteral("-")) {
        // Read as the stream it is: under Windows QFile takes a piped
        // standard input for a file it may seek in, and fails on it.
        QByteArray data;
        char chunk[65536];
        size_t n = 0;
        // fread gives 0 both at the end of the input and on an error, so ferror has to tell them
        // apart after the loop.
        while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            data.append(chunk, qsizetype(n));
        if (std::ferror(stdin))
            throw EStreamError(QStringLiteral("Cannot read file %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        return data;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file %1: %2").arg(file, OpenReason(file)));
    QByteArray data = in.readAll();
    // readAll returns what it got before an error, so without this check a cut file would be
    // decoded as if it were whole.
    if (in.error() != QFileDevice::NoError)
        throw EStreamError(QStringLiteral("Cannot read file %1: %2").arg(file, in.errorString()));
    return data;
}

// The text that encode prints: hexadecimal bytes between white space. Every
// word must be whole bytes; a fault names its offset in the text.
QByteArray FromHex(const QByteArray &text, const QString &file)
{
    QByteArray out;
    QStringList faults;
    qsizetype i = 0;
    while (i < text.size()) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed; isxdigit
        // below needs it for the same reason. A byte A0 counts as white space here.
        if (QChar::isSpace(uchar(text[i]))) {
            ++i;
            continue;
        }
        // Kept as the offset for the message; it counts characters of the hexadecimal text, from
        // 0.
        const qsizetype start = i;
        while (i < text.size() && !QChar::isSpace(uchar(text[i])))
            ++i;
        const QByteArray word = text.mid(start, i - start);
        // Words need not be single bytes: "1B41" gives two, while "1B4" is a fault for its odd
        // length.
        bool hex = word.size() % 2 == 0;
        for (char c : word)
            hex = hex && std::isxdigit(uchar(c));
        // fromHex skips characters that are no digits without a word, so the check has to come
        // before it.
        if (hex)
            out += QByteArray::fromHex(word);
        else
            faults << QStringLiteral("%1: offset %2: \"%3\" is no hexadecimal byte.")
                          .arg(file)
                          .arg(start)
                          .arg(QString::fromLocal8Bit(word.left(20)));
    }
    // Faults are gathered over the whole text and thrown together, so one run lists them all and
    // no partial result gets out.
    if (!faults.isEmpty())
        throw EConvertError(faults.join(u'\n'));
    return out;
}

// Reads a board string, checks all of it, and only then builds the document and writes it as RTF
// to OUT or the standard output.
int Decode(const TCliArguments &args)
{
    return RunCommand([&] {
        // The name used in messages; a bare "-" would tell the reader little.
        const QString name = args.File == QStringLiteral("-") ? QStringLiteral("(standard input)") : args.File;
        QByteArray board = ReadInput(args.File);
        if (args.Has(QStringLiteral("--hex")))
            board = FromHex(board, name);
        // With --hex the offsets of these faults count the bytes after conversion, unlike those
        // from FromHex, which count characters of the text.
        const TDecodedBoardString decoded = DecodeBoardString(board);
        // Tested before anything is written, so a faulty input leaves an existing OUT as it was.
        if (!decoded.Faults.empty()) {
            QStringList lines;
            for (const TBoardFault &f : decoded.Faults)
                lines << QStringLiteral("%1: offset %2: %3.").arg(name).arg(f.Offset).arg(f.What);
            throw EConvertError(lines.join(u'\n'));
        }
        QTextDocument document;
        StrToAttrTxt(document, decoded.Runs);
        if (args.Has(QStringLiteral("-o"))) {
            FieldDocument::Save(document, args.Values.value(QStringLiteral("-o")));
        } else {
            Write(stdout, RtfWriter::Write(document));
        }
    });
}

// A character by its code, "U+00A0": a no-break space looks like a space,
// a Cyrillic "і" like a Latin "i".
QString CodeOf(const QString &character)
{
    // Takes the first UTF-16 unit and pads it to four digits: A0 becomes "U+00a0" and then, in
    // capitals, "U+00A0". An empty string gives "U+0000".
    return QStringLiteral("U+%1").arg(character.isEmpty() ? 0u : uint(character.at(0).unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

// Loads the document once and takes two things from it: the typed text and the board string.
// BoardInfo compares and measures them, and the figures are printed as lines or as JSON.
int Info(const TCliArguments &args)
{
    return RunCommand([&] {
        QTextDocument document;
        LoadDocument(document, args.File);
        const QByteArray text = LinesText(document);
        const QByteArray board = WinToDos(AttrTxtToStr(document));
        const TBoardInfo info = BoardInfo(text, board, args.Number(QStringLiteral("--columns"), DefaultColumns));
        const double seconds = double(info.PassMilliseconds) / 1000.0;
        // The answer is built up completely and written once, so a failure in BoardInfo leaves the
        // standard output empty.
        QByteArray out;
        if (args.Has(QStringLiteral("--json"))) {
            QJsonArray unshown;
            for (const TBoardInfo::TUnshown &u : info.Unshown)
                unshown.append(QJsonObject{{QStringLiteral("position"), u.Position},
                                           {QStringLiteral("typed"), u.Typed},
                                           {QStringLiteral("typed_code"), CodeOf(u.Typed)},
                                           {QStringLiteral("shown"), u.Shown},
                                           {QStringLiteral("shown_code"), CodeOf(u.Shown)}});
            // QJsonObject keeps its keys sorted, so the output does not follow the order written
            // here.
            const QJsonObject object{{QStringLiteral("characters"), info.Characters},
                                     {QStringLiteral("bytes"), info.Bytes},
                                     {QStringLiteral("cells"), info.Cells},
                                     {QStringLiteral("pass_seconds"), seconds},
                                     {QStringLiteral("not_shown_as_typed"), unshown}};
            out = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        } else {
            // The seconds get three decimals, so 12350 ms prints as 12.350 s and no millisecond is
            // lost.
            QString lines = QStringLiteral("Characters: %1\n"
                                           "Board string: %2 bytes\n"
                                           "Cells on the board: %3\n"
                                           "One pass: %4 s\n")
                                .arg(info.Characters)
                                .arg(info.Bytes)
                                .arg(info.Cells)
                                .arg(seconds, 0, 'f', 3);
            if (info.Unshown.isEmpty()) {
                lines += QStringLiteral("Every character shows as typed.\n");
            } else {
                lines += QStringLiteral("Not shown as typed:\n");
                // The four strings go in with one arg call, so a typed "%" among them is not taken
                // for a place marker.
                for (const TBoardInfo::TUnshown &u : info.Unshown)
                    lines += QStringLiteral("  %1: \"%2\" (%3) shows as \"%4\" (%5)\n")
                                 .arg(u.Position)
                                 .arg(u.Typed, CodeOf(u.Typed), u.Shown, CodeOf(u.Shown));
            }
            // Plain lines follow the system's encoding for the terminal, whereas the JSON above is
            // UTF-8 on every system.
            out = lines.toLocal8Bit();
        }
        Write(stdout, out);
    });
}

// Sends the board string and waits for the outcome. TBoardLink reports through a signal, so an
// event loop runs here until Finished ends it; the failure is then read from the link and thrown,
// which RunCommand turns into a message and status 1.
int Send(const TSendOptions &options)
{
    return RunCommand([&] {
        const QByteArray board = BoardString(options.File);
        TBoardLink link;
        // Seconds to milliseconds; the highest --timeout, 3600, gives 3600000, well within an int.
        link.SetTimeout(options.Timeout * 1000);
        QEventLoop loop;
        QObject::connect(&link, &TBoardLink::Finished, &loop, &QEventLoop::quit);
        link.Send(options.To, board);
        loop.exec();
        // Finished alone does not mean success: the loop ends the same way for both outcomes.
        if (link.Failure() != TBoardLink::TFailure::None)
            throw Exception(link.FailureText());
    });
}

// Reports bad usage with a pointer to --help and returns status 2, which lets scripts tell it from
// a command that ran and failed with 1.
int UsageFailure(const QString &message)
{
    Write(stderr, QStringLiteral("lumo-cli: %1\n").arg(message).toLocal8Bit() + UsageHint);
    return 2;
}

} // namespace

// Sets up the environment and the application, answers --help and --version, then picks the
// command by the first argument. The commands return their own exit status; faults in the
// arguments are turned into status 2 here.
int main(int argc, char *argv[])
{
    // Documents are read, encoded and written and the board's frames drawn
    // without a widget, so no application of widgets is made; nor is a
    // display needed. A platform named in the environment is meant for the
    // desktop's programs (and is often inherited over SSH, in cron or in a
    // container, where its display is missing), not for this tool.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    // The board string and RTF are bytes: no CR before each LF, no end at ^Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Installed before the application is made, so that the notes Qt prints while it starts are
    // filtered too.
    qInstallMessageHandler(QtMessages);
    QGuiApplication app(argc, argv);
    // The messages keep the English of their source texts, with only the
    // English forms of their counts installed ("1 byte"); their numbers are
    // written as in English too ("1.4 s"), whatever the system's language.
    InstallEnglishPlurals();
    QLocale::setDefault(QLocale::c());

    QStringList args = QCoreApplication::arguments().mid(1);
    // Looked for anywhere in the line, so "lumo-cli encode --help" prints the help and does not
    // complain about a missing file.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        Write(stdout, Usage);
        return 0;
    }
    // Matches only when it is the sole argument; with more after it, the check near the end
    // answers.
    if (args == QStringList{QStringLiteral("--version")}) {
        Write(stdout, QByteArray("lumo-cli " LUMO_VERSION "\n"));
        return 0;
    }
    const QString commands = QStringLiteral("the commands are encode, decode, info, render and send");
    if (args.isEmpty())
        return UsageFailure(QStringLiteral("no command given; ") + commands);
    // Leaves in args just what follows the command, which is what ParseCliArguments expects.
    const QString command = args.takeFirst();
    // Parsing and the checks across options run inside this try, before the command starts. The
    // commands handle their own Exception in RunCommand, so only bad usage is expected here.
    try {
        if (command == EncodeCommand.Name) {
            const TCliArguments parsed = ParseCliArguments(EncodeCommand, args);
            return Encode(parsed.File, parsed.Has(QStringLiteral("--raw")));
        }
        if (command == DecodeCommand.Name)
            return Decode(ParseCliArguments(DecodeCommand, args));
        if (command == InfoCommand.Name)
            return Info(ParseCliArguments(InfoCommand, args));
        if (command == RenderCommand.Name)
            return Render(RenderOptionsOf(ParseCliArguments(RenderCommand, args)));
        if (command == SendCommand.Name)
            return Send(SendOptionsOf(ParseCliArguments(SendCommand, args)));
    } catch (const TUsageError &e) {
        return UsageFailure(e.Message());
    }
    // A lone --version was answered above, so here something follows it. The test comes after the
    // commands to give a clearer message than "unknown command".
    if (command == QStringLiteral("--version"))
        return UsageFailure(QStringLiteral("--version takes nothing after it"));
    return UsageFailure(QStringLiteral("unknown command \"%1\"; ").arg(command) + commands);
}
