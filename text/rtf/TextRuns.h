#pragma once

#include "text/Types.h"

#include <QByteArray>

#include <vector>

class QTextDocument;

// A piece of a document's text in one colour and style set.
struct TTextRun
{
    QByteArray Text; // code page 1251, a line break as CR LF
    TColor Color = clWindowText;
    TFontStyles Style;

    bool operator==(const TTextRun &) const = default;
};

// The lines of a document as the rich-text field counts them: 0 for an empty
// document, and a last line that is empty is not counted.
int LineCount(const QTextDocument &Document);

// The text of those lines in code page 1251, each followed by CR LF.
QByteArray LinesText(const QTextDocument &Document);

// LinesText in runs: each character with the colour and style set that the
// field's caret reports right after it. That is the character's own format;
// for a line break, the format at the start of the next line (its first
// character's, or the break's own where that line is empty); for the break
// after the last line, which the document does not hold, the last
// character's. Neighbouring runs differ, and a CR LF stays within one run.
// A document without text gives one run without text, in what the caret
// reports there: the first line's format.
//
// Read from the document's fragments in one pass, as the RTF writer reads
// them, so its cost follows the length of the text.
std::vector<TTextRun> TextRuns(const QTextDocument &Document);
