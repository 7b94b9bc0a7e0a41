#include "editor/Decoder.h"
#include "editor/Encoder.h"
#include "platform/controls/RichEdit.h"
#include "text/rtf/RtfWriter.h"

#include <QTest>
#include <QTextDocument>

// The decoder against the encoder itself, over every byte and every code.
class TestDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every byte that WinToDos writes comes back as a byte that it turns into
    // the same board byte; no other byte comes back at all.
    void charactersInvertWinToDos()
    {
        QSet<int> written;
        for (int b = 0x20; b <= 0xFF; ++b)
            if (b != PauseMarker)
                written.insert(static_cast<unsigned char>(WinToDos(QByteArray(1, char(b)))[0]));
        for (int d = 0; d <= 0xFF; ++d) {
            const int win = DosToWinChar(static_cast<unsigned char>(d));
            QCOMPARE(win >= 0, written.contains(d));
            if (win >= 0)
                QCOMPARE(static_cast<unsigned char>(WinToDos(QByteArray(1, char(win)))[0]), d);
        }
        // Bytes that stand for themselves are chosen over look-alikes.
        QCOMPARE(DosToWinChar('?'), int('?'));
        QCOMPARE(DosToWinChar('"'), int('"'));
        QCOMPARE(DosToWinChar(0xB8), 0xB8); // ё, where the font holds it
    }

    // Each of the twelve codes, typed as its colour and mode, encodes as itself.
    void attributeCodesRoundTrip()
    {
        for (int code = 1; code <= 15; ++code) {
            if ((code & 3) == 0)
                continue;
            QTextDocument doc;
            const QByteArray board = QByteArray(1, AttrSwitch) + char(code) + 'A';
            const TDecodedBoardString decoded = DecodeBoardString(board);
            QVERIFY(decoded.Faults.empty());
            StrToAttrTxt(doc, decoded.Runs);
            QCOMPARE(AttrCode(CodeStyle(code), CodeColor(code)), code);
            QCOMPARE(WinToDos(AttrTxtToStr(doc)), board);
        }
    }

    // No length limit cuts a decoded text short.
    void longTextIsWhole()
    {
        QTextDocument doc;
        const QByteArray board = QByteArray(1, AttrSwitch) + char(2) + QByteArray(1000, 'x');
        StrToAttrTxt(doc, DecodeBoardString(board).Runs);
        QCOMPARE(doc.characterCount() - 1, 1000);
        QCOMPARE(WinToDos(AttrTxtToStr(doc)), board);
    }

    // The document holds what typing the runs into a new field gives: the
    // same runs, and the same RTF written from it.
    void documentHoldsWhatTypingGives_data()
    {
        QTest::addColumn<QByteArray>("board");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("characters before any switch") << QByteArray("ab\x10\x07" "c");
        QTest::newRow("every code")
            << QByteArray("\x10\x01" "a\x10\x02" "b\x10\x03" "c\x10\x05" "d\x10\x06" "e\x10\x07" "f\x10\x09" "g"
                          "\x10\x0A" "h\x10\x0B" "i\x10\x0D" "j\x10\x0E" "k\x10\x0F" "l");
        QTest::newRow("pauses and Cyrillic")
            << QByteArray("\x10\x02\x8F\xE0\x11\x05\x10\x0B\x11\x00\xA8", 11);
        QTest::newRow("a switch with nothing after it") << QByteArray("A\x10\x03");
    }

    void documentHoldsWhatTypingGives()
    {
        QFETCH(QByteArray, board);
        const TDecodedBoardString decoded = DecodeBoardString(board);
        QVERIFY(decoded.Faults.empty());
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("what was there before"));
        StrToAttrTxt(doc, decoded.Runs);

        TRichEdit edit;
        for (const TBoardRun &run : decoded.Runs) {
            edit.SelAttributes.SetColor(CodeColor(run.Code));
            edit.SelAttributes.SetStyle(CodeStyle(run.Code));
            edit.SetSelText(run.Text);
        }
        QVERIFY(TextRuns(doc) == TextRuns(*edit.document()));
        QCOMPARE(RtfWriter::Write(doc), RtfWriter::Write(*edit.document()));
    }
};

QTEST_MAIN(TestDecoder)
#include "tst_Decoder.moc"
