#include "board/Matrix6x8.h"

#include <QByteArray>
#include <QTest>

namespace {

QByteArray Glyph(int code)
{
    return QByteArray(reinterpret_cast<const char *>(Font6x8.data()) + 6 * code, 6);
}

bool Lit(int code, int column, int row)
{
    return (Font6x8[6 * code + column] & (1u << (row - 1))) == 0;
}

QByteArray Hex(int code) { return Glyph(code).toHex(' ').toUpper(); }

QByteArray RowName(int code) { return "0x" + QByteArray::number(code, 16).toUpper(); }

bool IsCharacterCode(int code)
{
    return (code >= 0x20 && code <= 0xAF) || code == 0xB8 || code >= 0xE0;
}

} // namespace

class TestMatrix6x8 : public QObject
{
    Q_OBJECT

private slots:
    void tellingRows_data();
    void tellingRows();
    void rowEightDarkInCharacterGlyphs_data();
    void rowEightDarkInCharacterGlyphs();
    void columnFiveDarkInNarrowGlyphs_data();
    void columnFiveDarkInNarrowGlyphs();
    void lookAlikePairsIdentical_data();
    void lookAlikePairsIdentical();
    void distinctPairsDiffer_data();
    void distinctPairsDiffer();
    void patternBlocksRepeat();
    void drawnCharactersAreDistinctShapes();
};

void TestMatrix6x8::tellingRows_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0x00 every dot lit") << 0x00 << QByteArray("00 00 00 00 00 00");
    QTest::newRow("0x01 every dot lit") << 0x01 << QByteArray("00 00 00 00 00 00");
    QTest::newRow("0x02 pattern") << 0x02 << QByteArray("F8 08 08 F8 80 80");
    QTest::newRow("0x20 space") << 0x20 << QByteArray("FF FF FF FF FF FF");
    QTest::newRow("0x30 digit 0") << 0x30 << QByteArray("C1 AE B6 BA C1 FF");
    QTest::newRow("0x41 A") << 0x41 << QByteArray("81 F6 F6 F6 81 FF");
    QTest::newRow("0x67 g") << 0x67 << QByteArray("F7 AB AB AB C3 FF");
    QTest::newRow("0x7F house") << 0x7F << QByteArray("8F B7 BB B7 8F FF");
    QTest::newRow("0x84 De") << 0x84 << QByteArray("8F D6 D8 DE 80 FF");
    QTest::newRow("0x92 Te") << 0x92 << QByteArray("FC FE 80 FE FC FF");
    QTest::newRow("0xA4 de") << 0xA4 << QByteArray("9F CB D3 DB 83 FF");
    QTest::newRow("0xA8 i, where code page 1251 leaves Yo") << 0xA8 << QByteArray("83 DF EF F7 83 FF");
    QTest::newRow("0xB8 yo") << 0xB8 << QByteArray("C7 AA AB AA E7 FF");
    QTest::newRow("0xEF ya") << 0xEF << QByteArray("F7 AB CB EB 83 FF");
    QTest::newRow("0xF1 yo") << 0xF1 << QByteArray("C7 AA AB AA E7 FF");
    QTest::newRow("0xFC numero") << 0xFC << QByteArray("80 81 FB F7 80 86");
    QTest::newRow("0xFF solid block") << 0xFF << QByteArray("FF 80 80 80 80 80");
    // A few entries of each region of the character table.
    QTest::newRow("0x21 !") << 0x21 << QByteArray("FF FF A0 FF FF FF");
    QTest::newRow("0x5A Z") << 0x5A << QByteArray("9E AE B6 BA BC FF");
    QTest::newRow("0x7E ~") << 0x7E << QByteArray("FF FD FE FD FE FF");
    QTest::newRow("0x80 A cyrillic") << 0x80 << QByteArray("83 ED EE EE 80 FF");
    QTest::newRow("0x9F Ya") << 0x9F << QByteArray("B9 D6 E6 F6 80 FF");
    QTest::newRow("0xAF pe") << 0xAF << QByteArray("83 FB FB FB 83 FF");
    QTest::newRow("0xE0 er") << 0xE0 << QByteArray("83 EB EB EB F7 FF");
}

void TestMatrix6x8::tellingRows()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Hex(code), bytes);
}

void TestMatrix6x8::rowEightDarkInCharacterGlyphs_data()
{
    QTest::addColumn<int>("code");
    for (int code = 0; code < 256; ++code)
        if (IsCharacterCode(code))
            QTest::newRow(RowName(code).constData()) << code;
}

void TestMatrix6x8::rowEightDarkInCharacterGlyphs()
{
    QFETCH(int, code);
    for (int column = 0; column < 6; ++column)
        QVERIFY2(!Lit(code, column, 8), qPrintable(QString("glyph column %1").arg(column)));
}

void TestMatrix6x8::columnFiveDarkInNarrowGlyphs_data()
{
    QTest::addColumn<int>("code");
    for (int code = 0; code <= 0xF4; ++code)
        if (IsCharacterCode(code))
            QTest::newRow(RowName(code).constData()) << code;
}

void TestMatrix6x8::columnFiveDarkInNarrowGlyphs()
{
    QFETCH(int, code);
    QCOMPARE(Font6x8[6 * code + 5], std::uint8_t(0xFF));
}

void TestMatrix6x8::lookAlikePairsIdentical_data()
{
    QTest::addColumn<int>("latin");
    QTest::addColumn<int>("cyrillic");
    const struct { const char *name; int latin, cyrillic; } pairs[] = {
        {"B Ve", 'B', 0x82}, {"C Es", 'C', 0x91}, {"E Ie", 'E', 0x85}, {"H En", 'H', 0x8D},
        {"K Ka", 'K', 0x8A}, {"M Em", 'M', 0x8C}, {"O O", 'O', 0x8E}, {"P Er", 'P', 0x90},
        {"X Ha", 'X', 0x95}, {"c es", 'c', 0xE1}, {"e ie", 'e', 0xA5}, {"o o", 'o', 0xAE},
        {"p er", 'p', 0xE0}, {"x ha", 'x', 0xE5}, {"yo at 0xB8 and 0xF1", 0xB8, 0xF1},
    };
    for (const auto &p : pairs)
        QTest::newRow(p.name) << p.latin << p.cyrillic;
}

void TestMatrix6x8::lookAlikePairsIdentical()
{
    QFETCH(int, latin);
    QFETCH(int, cyrillic);
    QCOMPARE(Hex(cyrillic), Hex(latin));
}

void TestMatrix6x8::distinctPairsDiffer_data()
{
    QTest::addColumn<int>("latin");
    QTest::addColumn<int>("cyrillic");
    QTest::newRow("A A") << int('A') << 0x80;
    QTest::newRow("T Te") << int('T') << 0x92;
    QTest::newRow("y u") << int('y') << 0xE3;
}

void TestMatrix6x8::distinctPairsDiffer()
{
    QFETCH(int, latin);
    QFETCH(int, cyrillic);
    QVERIFY(Glyph(latin) != Glyph(cyrillic));
}

void TestMatrix6x8::patternBlocksRepeat()
{
    for (int offset = 0x02; offset <= 0x0F; ++offset) {
        QCOMPARE(Glyph(0x10 + offset), Glyph(offset));
        QCOMPARE(Glyph(0xC0 + offset), Glyph(offset));
        QCOMPARE(Glyph(0xD0 + offset), Glyph(offset));
    }
}

void TestMatrix6x8::drawnCharactersAreDistinctShapes()
{
    // Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the block: each lights something and
    // no two look the same.
    for (int a = 0xF0; a <= 0xFF; ++a) {
        QVERIFY2(Glyph(a) != QByteArray(6, char(0xFF)), qPrintable(RowName(a)));
        for (int b = a + 1; b <= 0xFF; ++b)
            if (!(a == 0xF1 && b == 0xF1))
                QVERIFY2(Glyph(a) != Glyph(b), qPrintable(RowName(a) + " " + RowName(b)));
    }
    // The capitals with marks keep to the 7 rows of the capitals they build on.
    QVERIFY(Lit(0xF0, 1, 1) && Lit(0xF0, 3, 1)); // the two dots of Ё
    QVERIFY(Lit(0xF4, 1, 1) && Lit(0xF4, 3, 1)); // and of Ї
}

QTEST_APPLESS_MAIN(TestMatrix6x8)
#include "tst_Matrix6x8.moc"
