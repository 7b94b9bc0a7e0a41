#pragma once

#include "text/Types.h"
#include "text/rtf/CharFormat.h"

#include <QString>

#include <string_view>
#include <vector>

// The decoding layer of the RTF reader: turns the tokens of RtfTokenizer into
// runs of Unicode text with the character formatting that the field keeps
// (colour, bold, italic, underline, strike-through, size, font family) and
// line breaks. Code pages follow the current font (\cpgN, else \fcharsetN),
// else \ansicpgN; \uN honours \ucN. Group state is kept on a heap stack of
// bounded depth, so no input can exhaust the C++ stack; unknown words are
// ignored and destinations that carry no text are skipped.
class RtfReader
{
public:
    struct Format
    {
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
        bool StrikeOut = false;
        bool HasColor = false; // false: the automatic colour
        TColor Color = clBlack;
        int HalfPoints = DefaultHalfPoints;
        QString Family; // empty when the document names no font
    };

    // One run of text in one format, or (IsBreak) one line break.
    struct Piece
    {
        QString Text;
        Format Fmt;
        bool IsBreak = false;
    };

    static constexpr int DefaultHalfPoints = CharFormat::DefaultHalfPoints;
    static constexpr int MinHalfPoints = CharFormat::MinHalfPoints;
    static constexpr int MaxHalfPoints = CharFormat::MaxHalfPoints;
    // Groups nested deeper than this are skipped with their content.
    static constexpr int MaxDepth = 512;

    // The runs of a whole document, as far as it goes. A line break at the
    // very end only ends the last line and gives no empty line after it.
    // The text is as the document has it: characters are not yet limited to
    // any code page.
    static std::vector<Piece> Read(std::string_view rtf);
};
