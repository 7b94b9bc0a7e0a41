// lumo-cli: the editor's board string encoder for scripts, without a window.
#include "editor/Encoder.h"
#include "platform/Exceptions.h"
#include "platform/RichEdit.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char Usage[] =
    "Usage: lumo-cli encode FILE [--raw]\n"
    "       lumo-cli --help | --version\n"
    "\n"
    "encode   loads FILE (RTF, or plain text) into the editor's text field and\n"
    "         prints its board string as upper-case hexadecimal bytes separated\n"
    "         by spaces, on one line; with --raw, the bytes themselves.\n"
    "\n"
    "Exit status: 0 done, 1 the file could not be read or encoded, 2 bad usage.\n";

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

} // namespace

int main(int argc, char *argv[])
{
    // The field is a widget, so a QApplication is needed; it must not need a display.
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
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (args.size() != 2 || args[0] != QStringLiteral("encode") || args[1].startsWith(u'-')) {
        Write(stderr, Usage);
        return 2;
    }

    try {
        TRichEdit edit;
        edit.Lines.LoadFromFile(args[1]);
        const QByteArray board = WinToDos(AttrTxtToStr(edit));
        Write(stdout, raw ? board : Hex(board) + '\n');
        return 0;
    } catch (const Exception &e) {
        QString message = e.Message();
        if (!message.endsWith(u'.'))
            message += u'.';
        Write(stderr, message.toLocal8Bit() + '\n');
        return 1;
    }
}
