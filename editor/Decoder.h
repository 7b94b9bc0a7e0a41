#pragma once

#include "text/Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class QTextDocument;

// The code page 1251 byte that WinToDos turns into Board, or -1 when no byte
// becomes it. Where several bytes become the same one (the symbols shown as
// "?" or as a look-alike), the byte that stands for itself is chosen.
int DosToWinChar(unsigned char Board);

// Unicode of a code page 866 byte as the board's font draws it: the letters,
// ASCII and the symbols of 0xF0..0xFF; 0xB8 is the font's ё. U+FFFD for the
// box-drawing characters, which nothing encodes to.
char16_t BoardCharToUnicode(unsigned char Board);

// A run of characters with one attribute code, in code page 1251, pause
// markers written out as "¶" and the digit. Code 0: the characters that stand
// before any attribute switch, which carry no board attribute.
struct TBoardRun
{
    int Code = 0;
    QByteArray Text;
};

// A byte of a board string that no encoder writes there; Offset counts from 0.
struct TBoardFault
{
    qsizetype Offset = 0;
    QString What;
};

struct TDecodedBoardString
{
    std::vector<TBoardRun> Runs;
    std::vector<TBoardFault> Faults;
};

// Reads a board string back into runs of attributed text. Every fault found
// is listed; the runs are only meaningful when there is none.
TDecodedBoardString DecodeBoardString(QByteArrayView Board);

// The colour and style set of an attribute code 1..15 (code 0: black,
// steady, which is no board attribute).
TColor CodeColor(int Code);
TFontStyles CodeStyle(int Code);

// Replaces the document's text with what typing the runs into a new field
// would give, whatever its length limit: each run in its colour and mode,
// the field's typing format otherwise. Needs no widget.
void StrToAttrTxt(QTextDocument &Document, const std::vector<TBoardRun> &Runs);
