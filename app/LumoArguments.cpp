/*
 * Reads the editor's command line in one pass: a file name, a request for help or version, or
 * options that belong to Qt. Qt's options are recognised by name only so that they and their
 * values can be skipped, and not taken for a file or an unknown option. Faults are thrown as
 * TUsageError, and the action is chosen after the whole list has been read.
 */
#include "app/LumoArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

const char LumoUsage[] =
    "Usage: lumo [FILE]\n"
    "       lumo -- FILE\n"
    "       lumo --help | --version\n"
    "\n"
    "Opens the editor of the text of an LED running-line board (\"Бегущая строка\"),\n"
    "with FILE loaded when it is given: an RTF document, or plain text. Write\n"
    "\"--\" before a FILE whose name begins with \"-\".\n"
    "\n"
    "--help     prints this text\n"
    "--version  prints the version\n"
    "\n"
    "The manual: man lumo. In the window, F1 shows the help.\n";

namespace {

// Qt's own options, which every Qt program takes and the application object
// reads and removes: those followed by a value, and those that stand alone.
// Qt also takes them with two dashes.
constexpr std::array<std::string_view, 12> QtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"};
constexpr std::array<std::string_view, 2> QtFlags = {"reverse", "widgetcount"};
// Taken only as -name=value.
constexpr std::array<std::string_view, 3> QtOptionsWithJoinedValue = {"style", "stylesheet", "qmljsdebugger"};

// Characters outside Latin-1 become "?" in the conversion, which is in none of the names, so such
// an option matches nothing.
template <std::size_t N>
bool Among(const std::array<std::string_view, N> &names, const QString &name)
{
    const QByteArray latin = name.toLatin1();
    return std::find(names.begin(), names.end(), std::string_view(latin.constData(), size_t(latin.size())))
        != names.end();
}

// How many arguments a Qt option at Arg takes with it (itself included), or
// 0 when Arg is none of Qt's.
int QtOptionLength(const QString &Arg)
{
    QString name = Arg.mid(Arg.startsWith(QStringLiteral("--")) ? 2 : 1);
    // "-style=fusion" has its "=" at 5, and "style" is in the joined list, so the length is 1.
    // "-platform=x" gives 0 and ends as an unknown option.
    if (const qsizetype eq = name.indexOf(u'='); eq > 0)
        return Among(QtOptionsWithJoinedValue, name.left(eq)) ? 1 : 0;
    if (Among(QtOptionsWithValue, name))
        return 2;
    // A flag stands alone and counts 1.
    return Among(QtFlags, name) ? 1 : 0;
}

} // namespace

TLumoArguments ParseLumoArguments(const QStringList &Args)
{
    TLumoArguments parsed;
    bool help = false;
    bool version = false;
    bool haveFile = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        if (!optionsEnded && a == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        // Once "--" has been seen, every argument is a file name, even another "--".
        if (optionsEnded || !a.startsWith(u'-') || a == QStringLiteral("-")) {
            if (haveFile)
                throw TUsageError(QStringLiteral("lumo opens one file, but \"%1\" is a second one after \"%2\"")
                                      .arg(a, parsed.File));
            if (a.isEmpty())
                throw TUsageError(QStringLiteral("lumo needs a FILE, not an empty name"));
            parsed.File = a;
            haveFile = true;
            continue;
        }
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            // Reading goes on, so a fault later in the line is still reported instead of the help.
            help = true;
            continue;
        }
        if (a == QStringLiteral("--version")) {
            version = true;
            continue;
        }
        if (const int length = QtOptionLength(a)) {
            // "-platform" as the last of 3 arguments has i = 2 and length 2: 4 > 3, so its value
            // is missing.
            if (i + length > Args.size())
                throw TUsageError(QStringLiteral("%1 needs a value").arg(a));
            // The loop's own ++i adds the last step.
            i += length - 1;
            continue;
        }
        throw TUsageError(QStringLiteral("unknown option \"%1\"; lumo takes --help, --version or a FILE").arg(a));
    }
    // Help wins when both are given; a file named beside them stays in File.
    if (help)
        parsed.Action = TLumoArguments::TAction::Help;
    else if (version)
        parsed.Action = TLumoArguments::TAction::Version;
    return parsed;
}
