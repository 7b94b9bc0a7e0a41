/*
 * Feeds RTF byte strings to the tokenizer and to the reader and compares the results with literals
 * written by hand. Data tables drive two slots: one renders the token stream as a line of
 * shorthand, the other joins the reader's pieces into plain text through TextOf. The thread test
 * uses the same join to compare parallel reads with single-thread ones. The format test looks at
 * the pieces themselves, since joining them drops fonts, sizes, colours and styles.
 */
#include "text/rtf/RtfReader.h"
#include "text/rtf/RtfTokenizer.h"

#include <QTest>

#include <latch>
#include <thread>
#include <vector>

// The decoding layer alone: which characters and breaks come out of RTF from
// various writers, before the field limits them to its code page.
class TestRtfReader : public QObject
{
    Q_OBJECT

private:
    // Joins the pieces with every break as "\n". Where one piece ends and the next begins is lost,
    // so the text rows say nothing about how a run is split.
    static QString TextOf(const QByteArray &rtf)
    {
        QString s;
        for (const RtfReader::Piece &p : RtfReader::Read(std::string_view(rtf.constData(), size_t(rtf.size()))))
            s += p.IsBreak ? QStringLiteral("\n") : p.Text;
        return s;
    }

private Q_SLOTS:
    void tokenizesControlWords_data()
    {
        // The expected shorthand: braces for groups, name=parameter for words, s= and x= for the
        // code of a symbol or hex byte, quotes around text, and bin= with the length of the data.
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("word, parameter and the space that ends it")
            << QByteArray("{\\fs24 ab}") << QStringLiteral("{ fs=24 'ab' }");
        QTest::newRow("negative parameter") << QByteArray("\\u-10179?") << QStringLiteral("u=-10179 '?'");
        QTest::newRow("hex byte and symbol") << QByteArray("\\'cf\\~\\{") << QStringLiteral("x=207 s=126 s=123");
        QTest::newRow("line ends between tokens vanish") << QByteArray("a\r\nb") << QStringLiteral("'a' 'b'");
        // The three bytes are "{", "}" and the backslash, so the x after them is text and not a
        // control word.
        QTest::newRow("bin data may hold braces") << QByteArray("\\bin3 {}\\x") << QStringLiteral("bin=3 'x'");
        QTest::newRow("bin count past the end takes the rest")
            << QByteArray("\\bin999999999999 abc") << QStringLiteral("bin=3");
        // Of the 40 letters 32 are kept and the other eight vanish; they must not turn up as text
        // before the z.
        QTest::newRow("overlong word reported cut")
            << QByteArray("\\") + QByteArray(40, 'b') + " z" << QString(QString(32, u'b') + QStringLiteral(" 'z'"));
        QTest::newRow("overlong parameter saturates")
            << QByteArray("\\fs99999999999999999999") << QStringLiteral("fs=2147483647");
        QTest::newRow("hex byte without digits dropped") << QByteArray("\\'zz") << QStringLiteral("'zz'");
        // The valid digit goes with the dropped byte, the z does not; in the row above neither
        // character is a digit, so both stay as text.
        QTest::newRow("hex byte with one digit dropped") << QByteArray("\\'az") << QStringLiteral("'z'");
        QTest::newRow("backslash at the end") << QByteArray("a\\") << QStringLiteral("'a'");
    }

    void tokenizesControlWords()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, tokens);
        RtfTokenizer t(std::string_view(rtf.constData(), size_t(rtf.size())));
        QStringList seen;
        for (;;) {
            const RtfTokenizer::Token k = t.Next();
            using K = RtfTokenizer::Kind;
            if (k.kind == K::End)
                break;
            switch (k.kind) {
            case K::GroupOpen: seen << QStringLiteral("{"); break;
            case K::GroupClose: seen << QStringLiteral("}"); break;
            case K::ControlWord:
                // HasParam keeps a bare word apart from one with the parameter 0, a difference
                // that matters for pairs such as \strike and \strike0.
                seen << QString::fromLatin1(k.Word.data(), qsizetype(k.Word.size()))
                        + (k.HasParam ? u'=' + QString::number(k.Param) : QString());
                break;
            case K::ControlSymbol: seen << QStringLiteral("s=%1").arg(k.Param); break;
            case K::HexByte: seen << QStringLiteral("x=%1").arg(k.Param); break;
            case K::Text: seen << u'\'' + QString::fromLatin1(k.Data.data(), qsizetype(k.Data.size())) + u'\''; break;
            case K::Binary: seen << QStringLiteral("bin=%1").arg(k.Data.size()); break;
            case K::End: break;
            }
        }
        QCOMPARE(seen.join(u' '), tokens);
    }

    void decodesText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");

        // Code pages of \'hh.
        QTest::newRow("ansicpg without font table")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << QStringLiteral("При");
        QTest::newRow("plain ansi is 1252") << QByteArray("{\\rtf1\\ansi \\'e9\\'80}") << QStringLiteral("é€");
        // 0xC0 is А in code page 1251 and À in 1252, so one byte shows which code page won;
        // several rows below use it.
        QTest::newRow("font charset before ansicpg")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\'c0}")
            << QStringLiteral("А");
        QTest::newRow("font cpg before its charset")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1251 X;}}\\f0\\'c0}") << QStringLiteral("А");
        QTest::newRow("font without charset falls back to ansicpg")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Arial;}}\\f0\\'c0\\f1\\'c0}")
            << QStringLiteral("АÀ");
        QTest::newRow("deff font when no f is given")
            << QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\'c0}")
            << QStringLiteral("А");
        // Closing the inner group brings back \f0, so the same byte is read in 1251 inside the
        // group and in 1252 after it.
        QTest::newRow("last f in scope, restored after group")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0{\\f1\\'c0}\\'c0}")
            << QStringLiteral("АÀ");
        QTest::newRow("central european 238")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 A;}}\\f0\\'b9\\'e8}") << QStringLiteral("ąč");
        QTest::newRow("greek 161") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset161 A;}}\\f0\\'e1}")
                                   << QStringLiteral("α");
        // The lead byte 0x82 alone is no character; it has to wait for the 0xA0 of the next \'
        // before anything can be decoded.
        QTest::newRow("shift-jis pair is one character")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 A;}}\\f0\\'82\\'a0x}") << QStringLiteral("あx");
        QTest::newRow("raw 8-bit text in the font's code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}") << QStringLiteral("При");
        QTest::newRow("mac") << QByteArray("{\\rtf1\\mac \\'8e}") << QStringLiteral("é");

        // \u and \uc.
        QTest::newRow("u skips one fallback by default") << QByteArray("{\\rtf1 \\u1055?x}") << QStringLiteral("Пx");
        QTest::newRow("uc2 skips two, hex bytes count one each")
            << QByteArray("{\\rtf1 \\uc2\\u1055\\'cf\\'e0x}") << QStringLiteral("Пx");
        QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1 \\uc0\\u1055 x}") << QStringLiteral("Пx");
        // Closing the group brings back the default count of 1, so only the first "?" is skipped.
        QTest::newRow("uc is scoped to its group")
            << QByteArray("{\\rtf1 {\\uc3 }\\u1055??}") << QStringLiteral("П?");
        // Three characters are due but the group holds only the a; the brace cancels the other two
        // and b survives.
        QTest::newRow("skip ends at the group's end") << QByteArray("{\\rtf1 {\\uc3\\u1055 a}b}")
                                                      << QStringLiteral("Пb");
        QTest::newRow("negative counts from 65536") << QByteArray("{\\rtf1 \\u-3?}") << QString(QChar(0xFFFD));
        // -10179 + 65536 is 0xD83D and -8704 + 65536 is 0xDE00, the two halves of U+1F600. The
        // skipped "?" between them must not part the pair.
        QTest::newRow("surrogate pair combines")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("absurd u is no character") << QByteArray("{\\rtf1 a\\u-99999999?b}")
                                                  << QStringLiteral("a\uFFFDb");

        // Symbols and structure.
        QTest::newRow("symbol words")
            << QByteArray("{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\{\\}\\\\}")
            << QStringLiteral("—–‘’“”•\u00A0{}\\");
        QTest::newRow("par, line and tab") << QByteArray("{\\rtf1 a\\par b\\line c\\tab d}")
                                           << QStringLiteral("a\nb\nc\td");
        QTest::newRow("final par ends the last line") << QByteArray("{\\rtf1 a\\par}") << QStringLiteral("a");
        QTest::newRow("two final pars leave an empty line") << QByteArray("{\\rtf1 a\\par\\par}")
                                                            << QStringLiteral("a\n");
        // Of the five braces after \bin3 three are data and two close groups. Counted as braces,
        // they would end the document before the x.
        QTest::newRow("destinations without text")
            << QByteArray("{\\rtf1{\\*\\generator Riched20;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
                          "{\\pict\\pngblip 89504e}{\\*\\shppict{\\pict\\bin3 }}}}}x}")
            << QStringLiteral("x");
        QTest::newRow("field result kept, instruction skipped")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}}") << QStringLiteral("link");
        QTest::newRow("field result marked optional still kept")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\*\\fldrslt{\\ul link}}} x}")
            << QStringLiteral("link x");
        QTest::newRow("field result inside a skipped destination stays skipped")
            << QByteArray("{\\rtf1{\\*\\fldinst a{\\*\\fldrslt b}}c}") << QStringLiteral("c");
        QTest::newRow("optional destination skipped") << QByteArray("{\\rtf1 a{\\*\\foo b}c}") << QStringLiteral("ac");
        // Other words stand between the brace and the star, so the group is no optional
        // destination and its text stays.
        QTest::newRow("star among a run's formatting marks nothing")
            << QByteArray("{\\rtf1{\\loch\\f2\\fs24\\i0\\b0\\*\\cs7\\cf0 The quick brown fox}}")
            << QStringLiteral("The quick brown fox");
        QTest::newRow("star after text marks nothing") << QByteArray("{\\rtf1 a{b\\*\\foo c}}") << QStringLiteral("abc");
        QTest::newRow("line end between brace and star") << QByteArray("{\\rtf1 a{\r\n\\*\\foo b}c}")
                                                         << QStringLiteral("ac");
        // Each \cell and \nestcell gives a tab, four in all. Without skipping \nonesttables, y and
        // z would come out twice.
        QTest::newRow("nested table read once, its plain copy skipped")
            << QByteArray("{\\rtf1\\pard\\intbl x\\cell\\itap2 y\\nestcell z\\nestcell"
                          "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}"
                          "{\\nonesttables\\par y\\tab z\\par}\\itap1\\cell\\row}")
            << QStringLiteral("x\ty\tz\t\t");
        QTest::newRow("unknown words ignored") << QByteArray("{\\rtf1 \\foo42 a\\bar b}") << QStringLiteral("ab");
        QTest::newRow("hidden text dropped") << QByteArray("{\\rtf1 a{\\v b}c}") << QStringLiteral("ac");
        QTest::newRow("nothing after the closing brace") << QByteArray("{\\rtf1 a}junk") << QStringLiteral("a");
        QTest::newRow("upr reads the Unicode copy")
            << QByteArray("{\\rtf1\\ansi {\\upr{\\'cf}{\\*\\ud{\\u1055?}}}}") << QStringLiteral("П");
        QTest::newRow("nul bytes dropped") << QByteArray("{\\rtf1 a\\'00b}") << QStringLiteral("ab");
    }

    void decodesText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(TextOf(rtf), text);
    }

    // Documents in several code pages read at once on several threads, each
    // code page's table built while the others read: every thread reads what
    // one thread alone reads.
    void readsOnSeveralThreadsAtOnce()
    {
        const QList<QByteArray> docs = {
            "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'93\\'fa\\'96\\'7b\\'b1}",
            "{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}",
            "{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1\\'b1\\'db}",
            "{\\rtf1\\ansi\\ansicpg950 \\'a4\\'a4\\'a4\\'e5}",
            "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2\\'e3}",
            "{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8}",
        };
        // As many threads as documents, so that each thread starts on a different one.
        constexpr int Threads = 6;
        // Sized before the threads start and not resized later; each thread appends only to its
        // own inner vector, so no lock is needed.
        std::vector<std::vector<QString>> seen(Threads);
        std::vector<std::thread> threads;
        std::latch start(Threads);
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&docs, &seen, &start, t] {
                // Holds every thread until the last has arrived, so that their first reads
                // overlap.
                start.arrive_and_wait();
                // Thread t starts at document t and wraps around: t = 2 with d = 5 reads document
                // 7 % 6 = 1.
                for (int round = 0; round < 200; ++round)
                    for (qsizetype d = 0; d < docs.size(); ++d)
                        seen[size_t(t)].push_back(TextOf(docs[(d + t) % docs.size()]));
            });
        // Joined before anything is compared: a failed QCOMPARE returns from the function, and
        // destroying a std::thread that is still joinable ends the program.
        for (std::thread &t : threads)
            t.join();
        // These single-thread reads come after the threads; done first, they would have used each
        // code page before the threads did.
        QCOMPARE(TextOf(docs[0]), QStringLiteral("あ日本ｱ"));
        QCOMPARE(TextOf(docs[1]), QStringLiteral("你好"));
        // Result i of thread t came from document (i % 6 + t) % 6: for t = 1 and i = 11 that is (5
        // + 1) % 6 = 0.
        for (int t = 0; t < Threads; ++t)
            for (qsizetype i = 0; i < qsizetype(seen[size_t(t)].size()); ++i)
                QCOMPARE(seen[size_t(t)][size_t(i)], TextOf(docs[(i % docs.size() + t) % docs.size()]));
    }

    void decodesFormats()
    {
        // The empty first entry of \colortbl is colour 0, no colour of its own, so \cf1 is red and
        // \cf2 the 1, 2, 3 one. Each letter differs in format from the one before, which gives
        // four pieces.
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 \\'d2\\'e0\\'e9\\'ec\\'f1;}}"
                               "{\\colortbl;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}"
                               "\\f0\\fs30\\cf1\\b a\\plain b\\cf2\\f1\\fs1\\i\\ul\\strike c\\cf0\\ulnone\\strike0 d}";
        const auto pieces = RtfReader::Read(std::string_view(rtf.constData(), size_t(rtf.size())));
        QCOMPARE(pieces.size(), size_t(4));
        const RtfReader::Format &a = pieces[0].Fmt;
        QVERIFY(a.Bold && a.HasColor);
        QCOMPARE(a.Color, clRed);
        QCOMPARE(a.HalfPoints, 30);
        QCOMPARE(a.Family, QStringLiteral("Arial"));
        const RtfReader::Format &b = pieces[1].Fmt; // \plain: defaults again
        QVERIFY(!b.Bold && !b.HasColor);
        QCOMPARE(b.HalfPoints, RtfReader::DefaultHalfPoints);
        const RtfReader::Format &c = pieces[2].Fmt;
        QVERIFY(c.Italic && c.Underline && c.StrikeOut && c.HasColor);
        QCOMPARE(c.Color, RGBToColor(1, 2, 3));
        QCOMPARE(c.HalfPoints, RtfReader::MinHalfPoints);
        QCOMPARE(c.Family, QStringLiteral("Таймс")); // name in the font's own code page
        const RtfReader::Format &d = pieces[3].Fmt;
        QVERIFY(!d.HasColor && !d.Underline && !d.StrikeOut && d.Italic);
    }
};

QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_RtfReader.moc"
