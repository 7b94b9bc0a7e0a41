#pragma once

#include "board/BoardFormat.h"
#include "text/Exceptions.h"
#include "text/Types.h"
#include "text/rtf/TextRuns.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class QTextDocument;
class TRichEdit;

using BoardFormat::AttrSwitch;
using BoardFormat::PauseCode;
// The pause marker "¶" in code page 1251; the digit after it is the seconds.
inline constexpr unsigned char PauseMarker = 0xB6;

// Colour index of an LED colour (red 1, green 2, yellow 3), 0 for any other colour.
int ColorIndex(TColor color);
// Mode base of a mode (steady 0, flash 4, scroll up 8, scroll down 12), -1 for
// a style set that is no mode.
int ModeBase(TFontStyles style);
// Attribute code 1..15 of a colour and style set, 0 when they form no board attribute.
int AttrCode(TFontStyles style, TColor color);

// A pause marker without its digit: the conversion's own message, and the
// caret position right before the marker (counted from 0, as the status bar
// shows it).
class EPauseMarkerError : public EConvertError
{
public:
    EPauseMarkerError(const QString &message, int position) : EConvertError(message), FPosition(position) {}
    int Position() const { return FPosition; }

private:
    int FPosition;
};

// The characters of Lines.Text that the encoder reads: every byte of 32 or
// above, in order. CaretAfter, when given, gets the caret position right
// after each in the field, where a line break (CR LF) is one position.
QByteArray KeptText(QByteArrayView Text, std::vector<int> *CaretAfter = nullptr);

// The board string of a text in runs as TextRuns gives them, its characters
// still in code page 1251: the characters that KeptText keeps, each pause
// marker and the digit after it as a pause code and its seconds, and an
// attribute switch before the first of them and wherever the colour and
// style set change, when they form a board attribute (a pause's digit
// changes nothing). The first switch is that of the first kept character,
// or of the first character where none is kept. A pause marker without a
// digit after it raises EPauseMarkerError. CaretAfterRead, when given, gets
// the caret position right after the last character read, also when that
// error is raised: the last kept one; where none is kept, the first
// character, or 0 in a text without any.
QByteArray AttrTxtToStr(const std::vector<TTextRun> &Runs, int *CaretAfterRead = nullptr);

// The board string of a whole document as the field holds it. Needs no widget.
QByteArray AttrTxtToStr(const QTextDocument &Document);

// The board string of the whole text of the field. The caret ends right
// after the last character read, with no selection, and the field raises
// OnSelectionChange once, so that the window's feedback shows that
// character's attributes; also when EPauseMarkerError is raised.
QByteArray AttrTxtToStr(TRichEdit &Edit);

// The Cyrillic letters from code page 1251 to code page 866, symbols to what
// the board can show; the result has the same length.
QByteArray WinToDos(QByteArrayView text);
