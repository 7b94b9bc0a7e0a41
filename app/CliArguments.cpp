/*
 * Checks the arguments that follow a command's name against that command's table of options and
 * turns them into a file name and a map from option name to value. One pass over the list sorts
 * each argument into the positional file or an option, takes an option's value from the argument
 * after it, and checks that value at once. The first fault ends the pass with a TUsageError, so a
 * result that is returned holds a file and values that passed their checks. Numbers stay text in
 * the map and are converted when they are read.
 */
#include "app/CliArguments.h"

#include <optional>

namespace {

// Decimal digits only, within Low..High.
std::optional<int> Number(const QString &text, int Low, int High)
{
    // At most nine digits keep the value below 2^31, so toInt cannot overflow. The length counts
    // leading zeros: "0000000005" is refused.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // toInt alone would also take a sign or surrounding spaces, such as "+5".
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = text.toInt();
    if (value < Low || value > High)
        return std::nullopt;
    return value;
}

QString Allowed(const TCliOption &option)
{
    if (option.Kind == TCliOption::TKind::Number)
        return QStringLiteral("a whole number from %1 to %2").arg(option.Low).arg(option.High);
    if (option.Kind == TCliOption::TKind::Choice)
        return QStringLiteral("one of %1").arg(option.Choices.join(QStringLiteral(", ")));
    // A Text hint stands without an article, as it may be a pattern like HOST:PORT; a Path hint
    // gets "a" in front. Flags take no value and do not come here.
    if (option.Kind == TCliOption::TKind::Text)
        return option.PathKind;
    return QStringLiteral("a %1").arg(option.PathKind);
}

QString OptionNames(const TCliCommand &command)
{
    QStringList names;
    for (const TCliOption &o : command.Options)
        names << o.Name;
    return names.join(QStringLiteral(", "));
}

} // namespace

QString NumberRule(const QString &Name, int Low, int High, const QString &Given)
{
    return QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"").arg(Name).arg(Low).arg(High).arg(Given);
}

TCliArguments ParseCliArguments(const TCliCommand &Command, const QStringList &Args)
{
    TCliArguments parsed;
    bool haveFile = false;
    QHash<QString, QString> groupTaken;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        // A lone "-" for a command without DashIsFile goes on to the option lookup. An empty
        // argument counts as a file and is refused below.
        const bool isFile = !a.startsWith(u'-') || (Command.DashIsFile && a == QStringLiteral("-"));
        if (isFile) {
            if (haveFile)
                throw TUsageError(QStringLiteral("%1 takes one file, but \"%2\" is a second one after \"%3\"")
                                      .arg(Command.Name, a, parsed.File));
            if (a.isEmpty())
                throw TUsageError(QStringLiteral("%1 needs %2, not an empty name").arg(Command.Name, Command.FileHint));
            parsed.File = a;
            haveFile = true;
            continue;
        }
        const TCliOption *option = nullptr;
        for (const TCliOption &o : Command.Options)
            if (o.Name == a)
                option = &o;
        if (!option) {
            if (Command.Options.isEmpty())
                throw TUsageError(QStringLiteral("unknown option \"%1\"; %2 takes no options").arg(a, Command.Name));
            throw TUsageError(QStringLiteral("unknown option \"%1\"; %2 takes %3").arg(a, Command.Name, OptionNames(Command)));
        }
        // Flags are entered in Values too, with an empty value, so a repeated flag is caught as
        // well.
        if (parsed.Values.contains(option->Name))
            throw TUsageError(QStringLiteral("%1 is given twice; give it once").arg(option->Name));
        if (!option->Group.isEmpty()) {
            // An empty string means that the group is still free, as value() gives one for a
            // missing key.
            if (const QString other = groupTaken.value(option->Group); !other.isEmpty())
                throw TUsageError(QStringLiteral("%1 and %2 cannot be used together; choose one %3")
                                      .arg(other, option->Name, option->Group));
            groupTaken.insert(option->Group, option->Name);
        }
        QString value;
        if (option->Kind != TCliOption::TKind::Flag) {
            if (i + 1 >= Args.size())
                throw TUsageError(QStringLiteral("%1 needs a value: %2").arg(option->Name, Allowed(*option)));
            // Moves i past the value, so the loop does not read it again as a file or an option.
            value = Args[++i];
            if (option->Kind == TCliOption::TKind::Number && !Number(value, option->Low, option->High))
                throw TUsageError(NumberRule(option->Name, option->Low, option->High, value));
            if (option->Kind == TCliOption::TKind::Choice && !option->Choices.contains(value))
                throw TUsageError(QStringLiteral("%1 must be %2, not \"%3\"").arg(option->Name, Allowed(*option), value));
            // "--png --text" forgot the folder; a name can be given as ./-x.
            if ((option->Kind == TCliOption::TKind::Path || option->Kind == TCliOption::TKind::Text)
                && value.size() > 1 && value.startsWith(u'-'))
                throw TUsageError(QStringLiteral("%1 needs %2, not the option \"%3\"").arg(option->Name, Allowed(*option), value));
            if (option->Kind == TCliOption::TKind::Path && value.isEmpty())
                throw TUsageError(QStringLiteral("%1 needs %2, not an empty one").arg(option->Name, Allowed(*option)));
        }
        parsed.Values.insert(option->Name, value);
    }
    if (!haveFile)
        throw TUsageError(QStringLiteral("%1 needs %2").arg(Command.Name, Command.FileHint));
    return parsed;
}
