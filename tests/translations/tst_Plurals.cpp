// The plural forms of the counts in the program's Russian catalogue: the
// catalogue as the window installs it, every message with a count, and the
// counts where Russian grammar turns.
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// How a count governs «байт»: the case the phrase puts it in.
enum class TCase {
    // "Передано: 1 байт", "2 байта", "5 байт", "21 байт".
    Nominative,
    // After «из» and «не больше»: "из 1 байта", "из 2 байт", "из 21 байта".
    Genitive,
};

// The word after each count, written out by hand rather than by the rule.
struct TWord
{
    int Count;
    const char *Nominative;
    const char *Genitive;
};
const TWord Words[] = {
    {0, "байт", "байт"},     {1, "байт", "байта"},    {2, "байта", "байт"},     {4, "байта", "байт"},
    {5, "байт", "байт"},     {11, "байт", "байт"},    {12, "байт", "байт"},     {14, "байт", "байт"},
    {21, "байт", "байта"},   {22, "байта", "байт"},   {25, "байт", "байт"},     {56, "байт", "байт"},
    {101, "байт", "байта"},  {111, "байт", "байт"},   {112, "байт", "байт"},    {122, "байта", "байт"},
    {1001, "байт", "байта"}, {65529, "байт", "байт"},
};

// A message with a count, by its context and English source text, and its
// Russian with "{}" where the word for «байт» goes.
struct TMessage
{
    const char *Context;
    const char *Source;
    const char *Russian;
    TCase Case;
};
const TMessage Messages[] = {
    {"TBoardLink", "%1 of %n bytes sent", "передано %1 из %n {}", TCase::Genitive},
    {"TBoardLink", "%n bytes", "%n {}", TCase::Nominative},
    {"TBoardLink",
     "the text is too long for the board: its board string has %1, the board takes at most %n; the text was not sent",
     "текст длиннее, чем берёт табло: в строке для табло %1, а табло берёт не больше %n {}; текст не передан",
     TCase::Genitive},
    {"TBoardLink", "the text is too long, the board takes at most %n bytes",
     "текст слишком длинный, табло берёт не больше %n {}", TCase::Genitive},
    {"TBoardLink", "the transfer was cut off, %1 of %n bytes arrived", "передача оборвалась, дошло %1 из %n {}",
     TCase::Genitive},
    {"TEditForm", "Sending to the board, %1: %2 of %n bytes.", "Передача в табло, %1: %2 из %n {}.", TCase::Genitive},
    {"TEditForm", "The board took %n bytes.", "Табло приняло: %n {}.", TCase::Nominative},
    {"TEditForm", "Sent: %n bytes.", "Передано: %n {}.", TCase::Nominative},
    {"TEditForm", "Stopped: %1 of %n bytes.", "Прервано: %1 из %n {}.", TCase::Genitive},
};

// The disambiguations of the messages that have one.
const char *Disambiguation(const QByteArray &source)
{
    return source == "%n bytes" ? "a board string's size" : nullptr;
}

QString Key(const QString &context, const QString &source)
{
    return context + u'|' + source;
}

} // namespace

class TPluralsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the window does.
        QVERIFY(InstallRussianTranslations());
    }

    void Forms_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        for (const TMessage &m : Messages)
            for (const TWord &w : Words) {
                const char *word = m.Case == TCase::Nominative ? w.Nominative : w.Genitive;
                QString expected = QString::fromUtf8(m.Russian);
                expected.replace(QStringLiteral("%n"), QString::number(w.Count));
                expected.replace(QStringLiteral("{}"), QString::fromUtf8(word));
                QTest::addRow("%s: %d", m.Source, w.Count) << QByteArray(m.Context) << QByteArray(m.Source) << w.Count << expected;
            }
    }

    void Forms()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData(), Disambiguation(source), count), expected);
    }

    // The table above holds every message of the catalogue that has a
    // count, so that a new one is checked too.
    void EveryCountIsChecked()
    {
        QFile file(qEnvironmentVariable("LUMO_SOURCE_DIR") + QStringLiteral("/translations/lumo_ru.ts"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QXmlStreamReader xml(&file);
        QSet<QString> inCatalogue;
        QString context;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"name") {
                context = xml.readElementText();
            } else if (xml.name() == u"message" && xml.attributes().value(QStringLiteral("numerus")) == u"yes") {
                while (xml.readNextStartElement())
                    if (xml.name() == u"source")
                        inCatalogue.insert(Key(context, xml.readElementText()));
                    else
                        xml.skipCurrentElement();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QStringList inTable;
        for (const TMessage &m : Messages)
            inTable.append(Key(QString::fromUtf8(m.Context), QString::fromUtf8(m.Source)));
        inTable.sort();
        QStringList found = inCatalogue.values();
        found.sort();
        QCOMPARE(found, inTable);
    }

    // lumo-cli's English: the source texts with the form of their count, the
    // Russian catalogue taken away first, as lumo-cli never installs it.
    void EnglishForms_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        const struct
        {
            int Count;
            const char *Word;
        } words[] = {{0, "bytes"}, {1, "byte"}, {2, "bytes"}, {11, "bytes"}, {21, "bytes"}, {101, "bytes"}};
        for (const TMessage &m : Messages)
            for (const auto &w : words) {
                QString expected = QString::fromUtf8(m.Source);
                expected.replace(QStringLiteral("%n bytes"), QStringLiteral("%n ") + QString::fromUtf8(w.Word));
                expected.replace(QStringLiteral("%n"), QString::number(w.Count));
                QTest::addRow("%s: %d", m.Source, w.Count) << QByteArray(m.Context) << QByteArray(m.Source) << w.Count << expected;
            }
    }

    void EnglishForms()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, count);
        QFETCH(QString, expected);
        for (QTranslator *t : qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly))
            if (t->objectName() != QLatin1String("LumoEnglishPlurals"))
                delete t;
        QVERIFY(InstallEnglishPlurals());
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData(), Disambiguation(source), count), expected);
    }
};

QTEST_MAIN(TPluralsTest)
#include "tst_Plurals.moc"
