#include "board/BoardFormat.h"
#include "tests/board/BoardBytes.h"

#include <QStringList>
#include <QTest>

namespace {

// The items as "kind@offset=value fault", one after another.
QString Items(const QByteArray &board)
{
    using BoardFormat::TItem;
    static const char *const Kinds[] = {"char", "switch", "pause", "stray"};
    static const char *const Faults[] = {"", " no-code", " unknown-code", " no-seconds", " no-character"};
    QStringList items;
    BoardFormat::ReadItems(board, [&](const TItem &item) {
        QString text = QStringLiteral("%1@%2").arg(QLatin1String(Kinds[item.Kind])).arg(item.Offset);
        if (item.Value >= 0)
            text += QStringLiteral("=%1").arg(item.Value);
        items << text + QLatin1String(Faults[item.Fault]);
    });
    return items.join(u' ');
}

} // namespace

// How a board string reads: its items, and what is malformed in it.
class TestBoardFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QByteArray>("board");
        QTest::addColumn<QString>("items");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("switch, characters, pause")
            << Bytes({16, 1, 'A', 17, 5, 0xFF}) << "switch@0=1 char@2=65 pause@3=5 char@5=255";
        QTest::newRow("pause of 0 and of 9 seconds") << Bytes({17, 0, 17, 9}) << "pause@0=0 pause@2=9";
        QTest::newRow("switch at the end") << Bytes({'A', 16}) << "char@0=65 switch@1 no-code";
        QTest::newRow("switch before a character") << Bytes({16, 'A'}) << "switch@0 no-code char@1=65";
        QTest::newRow("switch before a switch") << Bytes({16, 16, 2}) << "switch@0=16 no-code switch@1=2";
        QTest::newRow("switch before a pause") << Bytes({16, 17, 5}) << "switch@0=17 no-code pause@1=5";
        QTest::newRow("code 0") << Bytes({16, 0, 'A'}) << "switch@0=0 unknown-code char@2=65";
        QTest::newRow("code 12") << Bytes({16, 12}) << "switch@0=12 unknown-code";
        QTest::newRow("pause at the end") << Bytes({'A', 17}) << "char@0=65 pause@1 no-seconds";
        QTest::newRow("pause of 10 seconds") << Bytes({17, 10}) << "pause@0=10 no-seconds stray@1=10 no-character";
        QTest::newRow("pause before a pause") << Bytes({17, 17, 5}) << "pause@0=17 no-seconds pause@1=5";
        QTest::newRow("pause before a character") << Bytes({17, ' '}) << "pause@0 no-seconds char@1=32";
        QTest::newRow("line break") << Bytes({'A', 13, 10}) << "char@0=65 stray@1=13 no-character stray@2=10 no-character";
    }

    void items()
    {
        QFETCH(QByteArray, board);
        QFETCH(QString, items);
        QCOMPARE(Items(board), items);
    }
};

QTEST_MAIN(TestBoardFormat)
#include "tst_BoardFormat.moc"
