#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

// What one command of lumo-cli accepts after its name.
struct TCliOption
{
    // Text: any value, also empty; Choice: one of Choices.
    enum class TKind { Flag, Number, Path, Text, Choice };
    QString Name;
    TKind Kind = TKind::Flag;
    int Low = 0;
    int High = 0;
    // What a Path or Text names, for the messages: "file name", "folder name".
    QString PathKind{};
    // Options of the same group exclude each other (the outputs of render).
    QString Group{};
    QStringList Choices{};
};

struct TCliCommand
{
    QString Name;
    QList<TCliOption> Options;
    // How the one positional argument is named in messages.
    QString FileHint = QStringLiteral("a FILE");
    // "-" counts as a file (the standard input) rather than an option.
    bool DashIsFile = false;
};

// Bad usage: one line that names the argument and what is allowed.
class TUsageError : public std::exception
{
public:
    explicit TUsageError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

struct TCliArguments
{
    QString File;
    // Option name -> its value ("" for a flag), for the options given.
    QHash<QString, QString> Values;

    bool Has(const QString &name) const { return Values.contains(name); }
    int Number(const QString &name, int fallback) const
    {
        return Values.contains(name) ? Values.value(name).toInt() : fallback;
    }
};

// Reads the arguments that follow the command's name; throws TUsageError.
TCliArguments ParseCliArguments(const TCliCommand &Command, const QStringList &Args);

// The text of a number argument that lies outside Low..High or is no number.
QString NumberRule(const QString &Name, int Low, int High, const QString &Given);
