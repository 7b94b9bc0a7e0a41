// lumo-cli: the editor's board string encoder and board emulator for scripts,
// without a window.
#include "app/GifWriter.h"
#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "editor/Encoder.h"
#include "platform/Exceptions.h"
#include "platform/RichEdit.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const char Usage[] =
    "Usage: lumo-cli encode FILE [--raw]\n"
    "       lumo-cli render FILE [--columns N] [--dot PIXELS] [--steps N]\n"
    "                            [--png DIR | --gif OUT | --text]\n"
    "       lumo-cli --help | --version\n"
    "\n"
    "encode   loads FILE (RTF, or plain text) into the editor's text field and\n"
    "         prints its board string as upper-case hexadecimal bytes separated\n"
    "         by spaces, on one line; with --raw, the bytes themselves.\n"
    "\n"
    "render   shows the board string of FILE on an emulated board of 8 rows, as\n"
    "         the editor's emulator does, and runs N steps of 25 ms on a simulated\n"
    "         clock, so the frames are the same on every machine. Frame k is the\n"
    "         picture that step k drew, before it moved the text.\n"
    "         --columns N   dots across, 1 to 1000 (default 126)\n"
    "         --dot PIXELS  pixels per dot, 1 to 50 (default 3)\n"
    "         --steps N     steps to run, 0 to 99999 (default 240: 6 seconds)\n"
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
    "Exit status: 0 done, 1 the file could not be read, encoded or written,\n"
    "2 bad usage.\n";

constexpr int DefaultColumns = 126;
constexpr int BoardRows = 8;
constexpr int DefaultDotSize = 3;
constexpr int DefaultSteps = 240;

struct RenderOptions
{
    QString File;
    int Columns = DefaultColumns;
    int DotSize = DefaultDotSize;
    int Steps = DefaultSteps;
    enum class Output { None, Png, Gif, Text } Target = Output::None;
    QString Path;
};

void Write(std::FILE *to, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

// Qt's own notes (fonts, runtime folders) are no output of this tool.
void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Decimal digits only, within Low..High.
std::optional<int> Number(const QString &text, int Low, int High)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = text.toInt();
    if (value < Low || value > High)
        return std::nullopt;
    return value;
}

std::optional<RenderOptions> ParseRender(const QStringList &args)
{
    RenderOptions options;
    bool haveFile = false, haveColumns = false, haveDot = false, haveSteps = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        auto number = [&](bool &seen, int &target, int Low, int High) {
            if (seen || !hasValue)
                return false;
            const std::optional<int> value = Number(args[++i], Low, High);
            if (!value)
                return false;
            seen = true;
            target = *value;
            return true;
        };
        auto output = [&](RenderOptions::Output kind, bool takesPath) {
            if (options.Target != RenderOptions::Output::None)
                return false;
            options.Target = kind;
            if (takesPath) {
                if (!hasValue || args[i + 1].isEmpty())
                    return false;
                options.Path = args[++i];
            }
            return true;
        };
        bool ok;
        if (a == QStringLiteral("--columns"))
            ok = number(haveColumns, options.Columns, 1, 1000);
        else if (a == QStringLiteral("--dot"))
            ok = number(haveDot, options.DotSize, 1, 50);
        else if (a == QStringLiteral("--steps"))
            ok = number(haveSteps, options.Steps, 0, 99999);
        else if (a == QStringLiteral("--png"))
            ok = output(RenderOptions::Output::Png, true);
        else if (a == QStringLiteral("--gif"))
            ok = output(RenderOptions::Output::Gif, true);
        else if (a == QStringLiteral("--text"))
            ok = output(RenderOptions::Output::Text, false);
        else if (a.startsWith(u'-') || a.isEmpty() || haveFile)
            ok = false;
        else {
            options.File = a;
            haveFile = ok = true;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!haveFile)
        return std::nullopt;
    return options;
}

int Fail(const Exception &e)
{
    QString message = e.Message();
    if (!message.endsWith(u'.'))
        message += u'.';
    Write(stderr, message.toLocal8Bit() + '\n');
    return 1;
}

QByteArray BoardString(const QString &file)
{
    TRichEdit edit;
    edit.Lines.LoadFromFile(file);
    return WinToDos(AttrTxtToStr(edit));
}

int Encode(const QString &file, bool raw)
{
    try {
        const QByteArray board = BoardString(file);
        Write(stdout, raw ? board : Hex(board) + '\n');
        return 0;
    } catch (const Exception &e) {
        return Fail(e);
    }
}

void SavePng(const QImage &frame, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(frame)) {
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
    QList<QRgb> colours{qRgb(0, 0, 0)};
    for (const QImage *dot : {&OffDot, &RedDot, &GreenDot, &YellowDot}) {
        const QImage image = dot->convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (!colours.contains(line[x] | 0xFF000000u))
                    colours.append(line[x] | 0xFF000000u);
        }
    }
    return colours;
}

int Render(const RenderOptions &options)
{
    try {
        const QByteArray text = BoardString(options.File);

        QString pngDir;
        if (options.Target == RenderOptions::Output::Png) {
            pngDir = QDir::cleanPath(options.Path);
            if (!QDir().mkpath(pngDir))
                throw EFCreateError(QStringLiteral("Cannot create directory %1").arg(options.Path));
        }

        // As the main window builds its board: owned, then the setters in this order.
        QWidget owner;
        TBoard board(&owner);
        board.SetColumns(std::uint16_t(options.Columns));
        board.SetRows(BoardRows);
        board.SetDotSize(options.DotSize);
        // Goes before the board, which it hands the timers back to.
        auto simulator = std::make_unique<TBoardSimulator>(board);

        std::unique_ptr<GifWriter> gif;
        if (options.Target == RenderOptions::Output::Gif)
            gif = std::make_unique<GifWriter>(options.Path, board.Image().width(), board.Image().height(),
                                              DotColours());

        simulator->ShowText(text);
        for (int k = 1; k <= options.Steps; ++k) {
            simulator->Step();
            switch (options.Target) {
            case RenderOptions::Output::None:
                break;
            case RenderOptions::Output::Text: {
                QByteArray lines = simulator->FrameText().join('\n');
                lines += "\n\n";
                Write(stdout, lines);
                break;
            }
            case RenderOptions::Output::Png:
                SavePng(simulator->Frame(), QDir(pngDir).filePath(QStringLiteral("frame-%1.png").arg(k, 5, 10, QLatin1Char('0'))));
                break;
            case RenderOptions::Output::Gif:
                // Frame k ends at k * 25 ms, rounded down to a hundredth: 2, 3, 2, 3, ...
                gif->AddFrame(simulator->Frame(), k * 5 / 2 - (k - 1) * 5 / 2);
                break;
            }
        }
        if (gif)
            gif->Finish();
        if (options.Target == RenderOptions::Output::Text && std::ferror(stdout))
            throw EStreamError(QStringLiteral("Cannot write the standard output"));
        return 0;
    } catch (const Exception &e) {
        return Fail(e);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The field and the board are widgets, so a QApplication is needed; it must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--help")} || args == QStringList{QStringLiteral("-h")}) {
        Write(stdout, Usage);
        return 0;
    }
    if (args == QStringList{QStringLiteral("--version")}) {
        Write(stdout, QByteArray("lumo-cli " LUMO_VERSION "\n"));
        return 0;
    }
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QStringLiteral("encode")) {
        const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
        if (args.size() == 1 && !args[0].startsWith(u'-'))
            return Encode(args[0], raw);
    } else if (command == QStringLiteral("render")) {
        if (const std::optional<RenderOptions> options = ParseRender(args))
            return Render(*options);
    }
    Write(stderr, Usage);
    return 2;
}
