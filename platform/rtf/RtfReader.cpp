/*
 * Turns RTF into a flat list of text runs and breaks, each with its format. Decoder::Run pulls
 * tokens and hands them to Take, which keeps the group stack and routes bytes, symbols and words
 * by the current destination. Bytes pass through the code page of the current font and gather in
 * FText until the formatting changes or a break comes. Font and colour tables are filled on the
 * way and looked up when a run is flushed, so they have to precede the text that uses them.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfTokenizer.h"
#include "platform/codepages/WindowsCodePages.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>

namespace {

using Token = RtfTokenizer::Token;
using Kind = RtfTokenizer::Kind;

// Limits that keep a hostile header from growing without bound.
constexpr std::size_t MaxFonts = 65536;
constexpr std::size_t MaxColors = 65536;
constexpr std::size_t MaxFontNameBytes = 256;
constexpr int MaxUnicodeSkip = 64;

enum class Destination { Body, Skip, FontTable, ColorTable };

// What a group passes on to the groups inside it and restores when it ends.
struct GroupState
{
    Destination Dest = Destination::Body;
    Destination BeforeStar = Destination::Body; // where \* came from, for \ud
    bool Starred = false;    // \* seen, its destination word not yet
    bool UprPending = false; // \upr seen: its first group is the ANSI copy
    int SkipCount = 1; // \ucN
    int Font = -1;     // -1: the default font
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    // Not part of Key, because hidden characters never reach a run.
    bool Hidden = false;
    int Color = 0; // index into the colour table, 0 the automatic colour
    int HalfPoints = RtfReader::DefaultHalfPoints;

    // The character formatting, for telling runs apart.
    auto Key() const { return std::tuple(Font, Bold, Italic, Underline, StrikeOut, Color, HalfPoints); }
};

struct FontEntry
{
    int Charset = -1;
    int CodePage = 0;
    // Bytes as read, decoded only when the name ends, since the words that decide the code page
    // stand beside it.
    std::string RawName;
    QString Name;
    // Set once the name is decoded; later bytes for this font are ignored.
    bool NameDone = false;
};

struct ColorEntry
{
    // Stays true for an entry that names no red, green or blue.
    bool Auto = true;
    TColor Value = clBlack;
};

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Destinations whose content is no text of the document.
bool IsSkippedDestination(std::string_view w)
{
    return IsOneOf(w, {"stylesheet", "info", "pict", "object", "objdata", "themedata",
                       "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable",
                       "listoverridetable", "revtbl", "rsidtbl", "generator", "header", "headerl",
                       "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
                       "annotation", "atnid", "atnauthor", "fldinst", "filetbl", "private",
                       "userprops", "docvar", "bkmkstart", "bkmkend", "xe", "tc", "txe", "nonshppict",
                       "pgdsctbl", "protusertbl", "blipuid", "defchp", "defpap", "template",
                       "pntxta", "pntxtb", "mmathPr", "fchars", "lchars", "ftnsep", "ftnsepc",
                       "ftncn", "aftnsep", "aftnsepc", "aftncn", "shpinst", "sp", "sn", "sv",
                       "do", "falt", "panose", "fontemb", "fontfile", "wgrffmtfilter"});
}

bool IsUnderlineOn(std::string_view w)
{
    return IsOneOf(w, {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                       "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                       "ululdbwave", "ulw", "ulwave"});
}

// Holds the state of one reading. Run moves the pieces out, so each input needs a new Decoder.
class Decoder
{
public:
    std::vector<RtfReader::Piece> Run(std::string_view input)
    {
        RtfTokenizer tokens(input);
        while (!FDone) {
            const Token t = tokens.Next();
            if (t.kind == Kind::End)
                break;
            Take(t);
        }
        // Input may stop in the middle of a byte pair or a run. The lead byte goes first, because
        // it adds a character to the text flushed next.
        FlushLead();
        FlushText();
        // A closing \par ends the last paragraph rather than starting another. One break is
        // removed: text followed by two \par keeps the first.
        if (!FPieces.empty() && FPieces.back().IsBreak)
            FPieces.pop_back();
        return std::move(FPieces);
    }

private:
    void Take(const Token &t)
    {
        switch (t.kind) {
        case Kind::GroupOpen:
            FlushLead();
            FPendingSkip = 0;
            // Groups beyond the depth limit are only counted, and their content is ignored. The
            // count lets their closing braces be matched without touching FStack.
            if (FOverflow > 0 || FStack.size() >= std::size_t(RtfReader::MaxDepth)) {
                ++FOverflow;
                return;
            }
            {
                // \upr holds the same text twice; the copy in {\*\ud ...} is
                // Unicode and the one read, the ANSI copy before it is skipped.
                const bool ansiCopy = FState.UprPending;
                // Cleared before the push, so that the state restored after the ANSI group no
                // longer has it and the next group is read normally.
                FState.UprPending = false;
                FStack.push_back(FState);
                FState.Starred = false;
                if (ansiCopy)
                    FState.Dest = Destination::Skip;
            }
            return;
        case Kind::GroupClose:
            FlushLead();
            FPendingSkip = 0;
            if (FOverflow > 0) {
                --FOverflow;
                return;
            }
            // A name may end with its group instead of a semicolon. This has to happen before the
            // outer state is restored, while the destination is still the font table.
            if (FState.Dest == Destination::FontTable)
                EndFontName();
            // A closing brace with no open group is ignored.
            if (FStack.empty())
                return;
            FState = FStack.back();
            FStack.pop_back();
            // The document ends with its outermost group.
            if (FStack.empty())
                FDone = true;
            return;
        default:
            break;
        }
        if (FOverflow > 0)
            return;
        if (FPendingSkip > 0) {
            // Fallback characters after \uN: a word, a symbol, a \'hh or \bin
            // data each count as one, text as one per byte.
            if (t.kind == Kind::Text) {
                // With three to skip and the text "ab", both bytes go and one is left for the next
                // token. With one to skip, "?abc" gives "abc".
                const std::size_t skip = std::min<std::size_t>(std::size_t(FPendingSkip), t.Data.size());
                FPendingSkip -= int(skip);
                if (skip < t.Data.size())
                    Bytes(t.Data.substr(skip));
            } else {
                --FPendingSkip;
            }
            return;
        }
        switch (t.kind) {
        case Kind::Text:
            Bytes(t.Data);
            return;
        case Kind::HexByte:
            Byte(static_cast<unsigned char>(t.Param));
            return;
        case Kind::ControlSymbol:
            // A symbol or word between a lead byte and its trail breaks the pair. Flushing first
            // gives the replacement character the formatting that was in force at the lead byte.
            FlushLead();
            Symbol(char(t.Param));
            return;
        case Kind::ControlWord:
            FlushLead();
            Word(t.Word, t.HasParam, t.Param);
            return;
        default:
            return; // \bin data is never text
        }
    }

    void Bytes(std::string_view data)
    {
        for (const char c : data)
            Byte(static_cast<unsigned char>(c));
    }

    void Byte(unsigned char b)
    {
        switch (FState.Dest) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            FontTableByte(b);
            return;
        case Destination::ColorTable:
            // In the colour table, a semicolon ends an entry and other bytes mean nothing.
            if (b == ';')
                EndColor();
            return;
        case Destination::Body:
            break;
        }
        const int cp = CodePage();
        // The two bytes of a pair may come in separate tokens, such as two \'hh in a row, so the
        // lead waits in FLead with its code page.
        if (FLead >= 0) {
            const auto lead = static_cast<unsigned char>(FLead);
            FLead = -1;
            Char(WindowsCodePages::DecodePair(FLeadCodePage, lead, b));
            return;
        }
        bool isLead = false;
        const char32_t c = WindowsCodePages::Decode(cp, b, isLead);
        if (isLead) {
            FLead = b;
            FLeadCodePage = cp;
            return;
        }
        Char(c);
    }

    // A lead byte whose trail never came.
    void FlushLead()
    {
        if (FLead >= 0) {
            FLead = -1;
            Char(WindowsCodePages::Unknown);
        }
    }

    // The font's own \cpg comes first, then its charset, then the document's code page. A page
    // that is not supported falls through to the next choice, and so does a font missing from the
    // table.
    int CodePage() const
    {
        const auto it = FFonts.find(FState.Font >= 0 ? FState.Font : FDefaultFont);
        if (it != FFonts.end()) {
            if (it->second.CodePage > 0 && WindowsCodePages::Supported(it->second.CodePage))
                return it->second.CodePage;
            if (const int cp = WindowsCodePages::OfCharset(it->second.Charset))
                return cp;
        }
        return FAnsiCodePage;
    }

    void Char(char32_t c)
    {
        if (FState.Dest != Destination::Body || FState.Hidden || c == 0)
            return;
        // Formats are compared only when a character arrives, so switching bold on and off with
        // nothing between does not split a run.
        if (!FText.isEmpty() && FState.Key() != FTextState.Key())
            FlushText();
        if (FText.isEmpty())
            FTextState = FState;
        if (c > 0x10FFFF)
            c = WindowsCodePages::Unknown;
        // QString holds UTF-16, so a character above 0xFFFF takes two units: 0x1F600 becomes
        // 0xD83D and 0xDE00.
        if (c > 0xFFFF) {
            FText.append(QChar::highSurrogate(c));
            FText.append(QChar::lowSurrogate(c));
        } else {
            FText.append(QChar(char16_t(c)));
        }
    }

    void Break()
    {
        if (FState.Dest != Destination::Body)
            return;
        // Pending text goes out first to keep the order. The break carries the current format, so
        // even an empty line has a font and size.
        FlushText();
        FPieces.push_back({QString(), FormatOf(FState), true});
    }

    void FlushText()
    {
        if (FText.isEmpty())
            return;
        FPieces.push_back({FText, FormatOf(FTextState), false});
        FText.clear();
    }

    RtfReader::Format FormatOf(const GroupState &s) const
    {
        RtfReader::Format f;
        f.Bold = s.Bold;
        f.Italic = s.Italic;
        f.Underline = s.Underline;
        f.StrikeOut = s.StrikeOut;
        f.HalfPoints = s.HalfPoints;
        // Index 0, an index outside the table and an automatic entry all leave the colour unset.
        if (s.Color > 0 && std::size_t(s.Color) < FColors.size() && !FColors[std::size_t(s.Color)].Auto) {
            f.HasColor = true;
            f.Color = FColors[std::size_t(s.Color)].Value;
        }
        const auto it = FFonts.find(s.Font >= 0 ? s.Font : FDefaultFont);
        if (it != FFonts.end())
            f.Family = it->second.Name;
        return f;
    }

    void Symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (FState.Dest == Destination::FontTable)
                FontTableByte(static_cast<unsigned char>(c));
            else
                Char(char32_t(c));
            return;
        case '~':
            Char(0x00A0);
            return;
        case '_':
            Char(U'-');
            return;
        case '*':
            if (FState.Dest != Destination::Skip) {
                FState.BeforeStar = FState.Dest;
                FState.Starred = true;
                FState.Dest = Destination::Skip;
            }
            return;
        case '\r':
        case '\n':
            Break();
            return;
        default:
            return; // \- optional hyphen, \| \: and unknown symbols
        }
    }

    void Word(std::string_view w, bool hasParam, int param)
    {
        if (FState.Dest == Destination::Skip) {
            // Destinations we read, even when a writer marks them with \* as
            // optional: the Unicode copy of \upr and a field's visible result.
            if (FState.Starred && (w == "ud" || w == "fldrslt"))
                FState.Dest = FState.BeforeStar;
            // Only the first word after \* can bring the destination back; after it the group
            // stays skipped.
            FState.Starred = false;
            return;
        }
        if (w == "upr") {
            FState.UprPending = true;
            return;
        }
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;

        if (w == "fonttbl") {
            FState.Dest = Destination::FontTable;
            // No font is current until the first \f, so bytes before it are dropped.
            FFontEntry = -1;
            return;
        }
        if (w == "colortbl") {
            FState.Dest = Destination::ColorTable;
            FColorEntry = ColorEntry();
            return;
        }
        // Tested before the font table's own words, so that groups such as \falt or \panose inside
        // a font entry add nothing to its name.
        if (IsSkippedDestination(w)) {
            FState.Dest = Destination::Skip;
            return;
        }

        if (FState.Dest == Destination::FontTable) {
            FontTableWord(w, hasParam, param);
            return;
        }
        if (FState.Dest == Destination::ColorTable) {
            // Red is the low byte: \red255\green128\blue0 gives 0x0080FF in the low 24 bits.
            // Naming one component is enough to make the entry no longer automatic.
            const int v = std::clamp(param, 0, 255);
            if (w == "red")
                FColorEntry.Value = (FColorEntry.Value & ~0x0000FF) | v;
            else if (w == "green")
                FColorEntry.Value = (FColorEntry.Value & ~0x00FF00) | (v << 8);
            else if (w == "blue")
                FColorEntry.Value = (FColorEntry.Value & ~0xFF0000) | (v << 16);
            else
                return;
            FColorEntry.Auto = false;
            return;
        }

        // Document header.
        if (w == "ansi") {
            FAnsiCodePage = 1252;
        } else if (w == "mac") {
            FAnsiCodePage = 10000;
        } else if (w == "pc") {
            FAnsiCodePage = 437;
        } else if (w == "pca") {
            FAnsiCodePage = 850;
        } else if (w == "ansicpg") {
            // Usually follows \ansi and overrides it. An unsupported page leaves the earlier
            // choice in place.
            if (hasParam && WindowsCodePages::Supported(param))
                FAnsiCodePage = param;
        } else if (w == "deff") {
            if (hasParam)
                FDefaultFont = param;
        } else if (w == "uc") {
            if (hasParam)
                FState.SkipCount = std::clamp(param, 0, MaxUnicodeSkip);
        } else if (w == "u") {
            Unicode(hasParam ? param : 0);
        }
        // Character formatting.
        else if (w == "plain") {
            // The values come from a new GroupState, so \plain and the start of a document agree.
            // Destination and skip count are left alone.
            const GroupState fresh;
            FState.Font = fresh.Font;
            FState.Bold = FState.Italic = FState.Underline = FState.StrikeOut = FState.Hidden = false;
            FState.Color = fresh.Color;
            FState.HalfPoints = fresh.HalfPoints;
        } else if (w == "b") {
            FState.Bold = on;
        } else if (w == "i") {
            FState.Italic = on;
        } else if (IsUnderlineOn(w)) {
            FState.Underline = on;
        } else if (w == "ulnone") {
            FState.Underline = false;
        } else if (w == "strike" || w == "striked") {
            FState.StrikeOut = on;
        } else if (w == "v") {
            FState.Hidden = on;
        } else if (w == "cf") {
            const int index = hasParam ? param : 0;
            // An index past the table keeps the present colour: with two entries, \cf5 is ignored.
            // The minimum size of 1 lets \cf0 work without a table.
            if (index >= 0 && std::size_t(index) < std::max<std::size_t>(FColors.size(), 1))
                FState.Color = index;
        } else if (w == "fs") {
            FState.HalfPoints = hasParam ? std::clamp(param, RtfReader::MinHalfPoints, RtfReader::MaxHalfPoints)
                                         : RtfReader::DefaultHalfPoints;
        } else if (w == "f") {
            if (hasParam)
                FState.Font = std::max(param, 0);
        }
        // Text.
        else if (w == "par" || w == "line" || w == "row") {
            Break();
        } else if (w == "tab" || w == "cell") {
            // Tables are flattened: each \cell leaves a tab and \row ends the line.
            Char(U'\t');
        } else if (w == "emdash") {
            Char(0x2014);
        } else if (w == "endash") {
            Char(0x2013);
        } else if (w == "lquote") {
            Char(0x2018);
        } else if (w == "rquote") {
            Char(0x2019);
        } else if (w == "ldblquote") {
            Char(0x201C);
        } else if (w == "rdblquote") {
            Char(0x201D);
        } else if (w == "bullet") {
            Char(0x2022);
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            Char(U' ');
        }
    }

    void Unicode(int n)
    {
        // Negative values count from 65536; anything else out of range is no character.
        const long long v = n < 0 ? 65536LL + n : n;
        if (FState.Dest == Destination::Body)
            Char(v >= 0 && v <= 0xFFFF ? char32_t(v) : WindowsCodePages::Unknown);
        // Set after the character is added; Take then drops that many fallback characters, or
        // fewer if a group opens or closes first.
        FPendingSkip = FState.SkipCount;
    }

    void FontTableWord(std::string_view w, bool hasParam, int param)
    {
        if (w == "f" && hasParam) {
            // A table may list fonts without braces, so a new \f also ends the name before it.
            EndFontName();
            FFontEntry = param;
            // When the table is full, known numbers can still be redefined. For a refused number
            // no font is current, so its charset and name are ignored.
            if (param >= 0 && (FFonts.size() < MaxFonts || FFonts.count(param)))
                FFonts[param] = FontEntry();
            else
                FFontEntry = -1;
        } else if (w == "fcharset" && hasParam) {
            if (auto *f = CurrentFont())
                f->Charset = param;
        } else if (w == "cpg" && hasParam) {
            if (auto *f = CurrentFont())
                f->CodePage = param;
        }
    }

    FontEntry *CurrentFont()
    {
        if (FFontEntry < 0)
            return nullptr;
        const auto it = FFonts.find(FFontEntry);
        return it == FFonts.end() ? nullptr : &it->second;
    }

    void FontTableByte(unsigned char b)
    {
        FontEntry *f = CurrentFont();
        if (!f || f->NameDone)
            return;
        if (b == ';') {
            EndFontName();
            return;
        }
        // A longer name is cut, not refused.
        if (f->RawName.size() < MaxFontNameBytes)
            f->RawName.push_back(char(b));
    }

    void EndFontName()
    {
        FontEntry *f = CurrentFont();
        // Both the semicolon and the closing brace can lead here; NameDone makes the second call
        // do nothing.
        if (!f || f->NameDone)
            return;
        f->NameDone = true;
        int cp = f->CodePage > 0 && WindowsCodePages::Supported(f->CodePage) ? f->CodePage : 0;
        if (cp == 0)
            cp = WindowsCodePages::OfCharset(f->Charset);
        // Uses the document's code page as known at this point, so \ansicpg counts only when it
        // comes before the font table.
        if (cp == 0)
            cp = FAnsiCodePage;
        QString name;
        for (std::size_t i = 0; i < f->RawName.size(); ++i) {
            const auto b = static_cast<unsigned char>(f->RawName[i]);
            bool isLead = false;
            char32_t c = WindowsCodePages::Decode(cp, b, isLead);
            // The index moves past the trail byte, so a pair yields one character.
            if (isLead && i + 1 < f->RawName.size())
                c = WindowsCodePages::DecodePair(cp, b, static_cast<unsigned char>(f->RawName[++i]));
            if (c > 0 && c <= 0xFFFF)
                name.append(QChar(char16_t(c)));
        }
        f->Name = name.trimmed();
    }

    void EndColor()
    {
        // \colortbl;\red255\green0\blue0; makes two entries: the empty first one is automatic at
        // index 0, and red is index 1. Entries past the limit are dropped without shifting earlier
        // indexes.
        if (FColors.size() < MaxColors)
            FColors.push_back(FColorEntry);
        FColorEntry = ColorEntry();
    }

    std::vector<RtfReader::Piece> FPieces;
    // The state outside each open group. It empties when the outermost group closes, which ends
    // the reading.
    std::vector<GroupState> FStack;
    GroupState FState;
    // The state at the first character of FText; it gives the whole run its format.
    GroupState FTextState;
    QString FText;
    // Open groups beyond the depth limit; while above zero, all content is ignored.
    int FOverflow = 0;
    int FPendingSkip = 0;
    // A lead byte waiting for its trail, or -1.
    int FLead = -1;
    int FLeadCodePage = 0;
    bool FDone = false;

    int FAnsiCodePage = WindowsCodePages::Ansi;
    int FDefaultFont = 0;
    std::map<int, FontEntry> FFonts;
    // Number of the font being defined, or -1 for none. A key rather than a pointer, looked up by
    // CurrentFont each time.
    int FFontEntry = -1;
    std::vector<ColorEntry> FColors;
    ColorEntry FColorEntry;
};

} // namespace

// Each call uses its own Decoder, so no fonts, colours or formatting carry over between inputs.
std::vector<RtfReader::Piece> RtfReader::Read(std::string_view rtf)
{
    return Decoder().Run(rtf);
}
