#pragma once

// What the document loader relies on of the RTF tokenizer and reader, checked
// on any bytes: the tokenizer always moves on and stays inside its input, and
// the reader's runs are never empty and keep their sizes in bounds. The fuzz
// target aborts when it fails; the corpus test replays every kept input.
#include "text/codepages/CodePage1251.h"
#include "text/rtf/RtfReader.h"
#include "text/rtf/RtfTokenizer.h"

#include <string_view>

inline bool RtfReaderHolds(std::string_view input)
{
    RtfTokenizer tokens(input);
    std::size_t last = 0;
    for (;;) {
        const RtfTokenizer::Token t = tokens.Next();
        if (t.kind == RtfTokenizer::Kind::End)
            break;
        if (tokens.Offset() <= last || tokens.Offset() > input.size())
            return false;
        if (t.Word.size() > RtfTokenizer::MaxWordLength)
            return false;
        if (!t.Data.empty()
            && (t.Data.data() < input.data() || t.Data.data() + t.Data.size() > input.data() + input.size()))
            return false;
        last = tokens.Offset();
    }

    for (const RtfReader::Piece &p : RtfReader::Read(input)) {
        if (p.IsBreak != p.Text.isEmpty())
            return false;
        if (p.Fmt.HalfPoints < RtfReader::MinHalfPoints || p.Fmt.HalfPoints > RtfReader::MaxHalfPoints)
            return false;
        if (CodePage1251::Sanitize(p.Text).size() > p.Text.size())
            return false;
    }
    return true;
}
