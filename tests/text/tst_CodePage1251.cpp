/*
 * Checks the conversion between code page 1251 and Unicode, and the conversion of such bytes to an
 * integer. Decoding is compared byte by byte with the system's own codec, and encoding is checked
 * by a round trip and by texts with characters the code page lacks. Byte 0x98 is the one exception
 * in both loops, because it has no character. The number tests cover accepted forms as well as the
 * exact message of the exception for refused ones.
 */
#include "text/codepages/CodePage1251.h"
#include "text/Convert.h"
#include "text/Exceptions.h"

#include <QStringDecoder>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class TestCodePage1251 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteDecodesAsTheSystemCodec();
    void everyByteSurvivesARoundTrip();
    void unencodableCharactersBecomeOneQuestionMarkEach_data();
    void unencodableCharactersBecomeOneQuestionMarkEach();
    void strToInt_data();
    void strToInt();
};

void TestCodePage1251::everyByteDecodesAsTheSystemCodec()
{
#ifdef Q_OS_WIN
    // Qt without ICU knows no windows-1251; Windows itself does.
    const auto decodeBySystem = [](const QByteArray &bytes) {
        // One input byte gives one character, so four places are plenty. The result is not
        // zero-terminated, which is why the count is passed on below.
        wchar_t out[4] = {};
        const int n = MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), out, 4);
        return QString::fromWCharArray(out, n);
    };
#else
    QStringDecoder system("windows-1251");
    // Whether Qt knows this codec depends on how it was built; without it there would be nothing
    // to compare with.
    QVERIFY(system.isValid());
    const auto decodeBySystem = [&system](const QByteArray &bytes) { return system.decode(bytes); };
#endif
    // Each byte is decoded alone, so a failure names the exact byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString ours = CodePage1251::Decode(byte);
        QCOMPARE(ours.size(), 1);
        if (b == 0x98) {
            // Undefined in the code page; the system codec passes it through as U+0098.
            QCOMPARE(ours.at(0).unicode(), char16_t(0xFFFD));
            continue;
        }
        const QString theirs = decodeBySystem(byte);
        QVERIFY2(ours == theirs, qPrintable(QString::asprintf("byte 0x%02X", b)));
    }
}

void TestCodePage1251::everyByteSurvivesARoundTrip()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QByteArray back = CodePage1251::Encode(CodePage1251::Decode(byte));
        // Byte 0x98 decodes to U+FFFD, which cannot be encoded, so it comes back as a question
        // mark.
        const QByteArray expected = b == 0x98 ? QByteArray("?") : byte;
        QVERIFY2(back == expected, qPrintable(QString::asprintf("byte 0x%02X", b)));
        // The functions for single characters must agree with each other too; 0x98 is left out
        // since it has no character to return from.
        if (b != 0x98)
            QCOMPARE(CodePage1251::FromUnicode(CodePage1251::ToUnicode(uchar(b))), b);
    }
}

void TestCodePage1251::unencodableCharactersBecomeOneQuestionMarkEach_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin a-umlaut") << QStringLiteral("aäb") << QByteArray("a?b");
    QTest::newRow("chinese") << QStringLiteral("日本") << QByteArray("??");
    // The emoji takes two UTF-16 units but is one character, so it must give one question mark and
    // not two.
    QTest::newRow("emoji surrogate pair is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("replacement character") << QString(QChar(0xFFFD)) << QByteArray("?");
    // The last literal is split so that the 5 is not read as a further digit of the hexadecimal
    // escape.
    QTest::newRow("cyrillic and pilcrow kept") << QStringLiteral("Ёж¶5") << QByteArray("\xA8\xE6\xB6" "5");
}

void TestCodePage1251::unencodableCharactersBecomeOneQuestionMarkEach()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodePage1251::Encode(text), bytes);
    // Sanitize must give what encoding and then decoding gives: "aäb" becomes "a?b", and text that
    // fits the code page stays as it is.
    QCOMPARE(CodePage1251::Sanitize(text), CodePage1251::Decode(bytes));
}

// For refused texts the value column is a filler that is never compared, and the message column
// holds the full text of the exception.
void TestCodePage1251::strToInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("digit 0") << QByteArray("0") << true << 0 << QString();
    QTest::newRow("digit 9") << QByteArray("9") << true << 9 << QString();
    QTest::newRow("multi-digit") << QByteArray("123") << true << 123 << QString();
    QTest::newRow("negative") << QByteArray("-42") << true << -42 << QString();
    // A dollar sign marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    QTest::newRow("hex dollar") << QByteArray("$1F") << true << 31 << QString();
    QTest::newRow("letter") << QByteArray("x") << false << 0 << QStringLiteral("'x' is not a valid integer value");
    QTest::newRow("space") << QByteArray(" ") << false << 0 << QStringLiteral("' ' is not a valid integer value");
    QTest::newRow("plus alone") << QByteArray("+") << false << 0 << QStringLiteral("'+' is not a valid integer value");
    QTest::newRow("minus alone") << QByteArray("-") << false << 0 << QStringLiteral("'-' is not a valid integer value");
    QTest::newRow("dollar alone") << QByteArray("$") << false << 0 << QStringLiteral("'$' is not a valid integer value");
    // The refused bytes appear in the message decoded from the code page, so byte 0xB6 is shown as
    // a pilcrow.
    QTest::newRow("pilcrow shown in unicode") << QByteArray("\xB6") << false << 0 << QStringLiteral("'¶' is not a valid integer value");
    QTest::newRow("empty") << QByteArray() << false << 0 << QStringLiteral("'' is not a valid integer value");
    // The digits are valid, but the number is above 2147483647, the largest 32-bit int, and is
    // refused instead of being cut.
    QTest::newRow("overflow") << QByteArray("99999999999") << false << 0 << QStringLiteral("'99999999999' is not a valid integer value");
}

void TestCodePage1251::strToInt()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QFETCH(QString, message);
    try {
        const int got = StrToInt(text);
        // Reached when nothing was thrown, so a row marked as invalid fails here.
        QVERIFY2(valid, "expected a conversion error");
        QCOMPARE(got, value);
    } catch (const EConvertError &e) {
        // An exception in a valid row fails here and shows its own message.
        QVERIFY2(!valid, qPrintable(e.Message()));
        QCOMPARE(e.Message(), message);
    }
}

// Needs no widgets, so it runs with a core application and without a display.
QTEST_GUILESS_MAIN(TestCodePage1251)
#include "tst_CodePage1251.moc"
