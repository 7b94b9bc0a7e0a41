#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The lowest layer of the RTF reader: splits the bytes of a document into
// group marks, control words, control symbols, \'hh bytes, runs of text and
// \bin data. It knows nothing of what the words mean and needs no Qt, so that
// it can be fuzzed on its own. Any byte sequence is accepted; lengths and
// numbers are bounded so that a hostile file cannot make it misbehave.
class RtfTokenizer
{
public:
    enum class Kind {
        End,           // no more input
        GroupOpen,     // {
        GroupClose,    // }
        ControlWord,   // \word or \wordN: Word, HasParam, Param
        ControlSymbol, // \ and one non-letter (not '): Param holds the byte
        HexByte,       // \'hh: Param holds the byte (fewer than 2 digits: dropped)
        Text,          // bytes without { } \ CR LF: Data
        Binary,        // the bytes of \binN: Data (cut at the end of input)
    };

    struct Token
    {
        Kind kind = Kind::End;
        std::string_view Word; // ControlWord: its letters (at most MaxWordLength)
        std::string_view Data; // Text and Binary
        bool HasParam = false;
        std::int32_t Param = 0;
    };

    // A longer control word is read whole but reported cut to this length,
    // so it never matches a known word.
    static constexpr std::size_t MaxWordLength = 32;
    // Digits past this count are read but no longer change the parameter.
    static constexpr std::size_t MaxParamDigits = 10;

    explicit RtfTokenizer(std::string_view input) : FInput(input) {}

    Token Next();
    std::size_t Offset() const { return FPos; }

private:
    Token ReadControl();

    std::string_view FInput;
    std::size_t FPos = 0;
};
