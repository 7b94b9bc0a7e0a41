#include "editor/Decoder.h"
#include "editor/Encoder.h"
#include "platform/controls/RichEdit.h"

#include <QTest>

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
            TRichEdit edit;
            const QByteArray board = QByteArray(1, AttrSwitch) + char(code) + 'A';
            const TDecodedBoardString decoded = DecodeBoardString(board);
            QVERIFY(decoded.Faults.empty());
            StrToAttrTxt(edit, decoded.Runs);
            QCOMPARE(AttrCode(CodeStyle(code), CodeColor(code)), code);
            QCOMPARE(WinToDos(AttrTxtToStr(edit)), board);
        }
    }

    // The field's length limit does not cut a decoded text short, and stays as it was.
    void longTextIsWhole()
    {
        TRichEdit edit;
        const QByteArray board = QByteArray(1, AttrSwitch) + char(2) + QByteArray(1000, 'x');
        StrToAttrTxt(edit, DecodeBoardString(board).Runs);
        QCOMPARE(edit.TextLength(), 1000);
        QCOMPARE(edit.MaxLength(), TRichEdit::DefaultMaxLength);
        QCOMPARE(WinToDos(AttrTxtToStr(edit)), board);
    }
};

QTEST_MAIN(TestDecoder)
#include "tst_Decoder.moc"
