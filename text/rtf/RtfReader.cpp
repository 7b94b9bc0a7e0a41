/*
 * Turns RTF into a flat list of text runs and line breaks in one pass over the tokens. Take keeps
 * the group stack and the count of fallback characters to skip, then hands each remaining token to
 * the handler of its kind, which acts by the destination of the current group: the same word
 * selects a font in the body and defines one in the font table. Body characters gather in one
 * pending run, closed when the formatting changes, at a break and at the end. Fonts and colours
 * are looked up in what has been read so far, so their tables must precede the text using them.
 */
#include "text/rtf/RtfReader.h"

#include "text/rtf/RtfTokenizer.h"
#include "text/codepages/WindowsCodePages.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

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
    // Left out of Key because hidden characters never enter a run: visible text of equal format on
    // both sides of them stays one run.
    bool Hidden = false;
    int Color = 0; // index into the colour table, 0 the automatic colour
    int HalfPoints = RtfReader::DefaultHalfPoints;

    // The character formatting, for telling runs apart.
    auto Key() const { return std::tuple(Font, Bold, Italic, Underline, StrikeOut, Color, HalfPoints); }
};

// One font of the font table. Its charset and code page also decide how body bytes in that font
// are decoded, so an entry matters even when its name is empty.
struct FontEntry
{
    int Charset = -1;
    int CodePage = 0;
    // Kept as bytes until the entry ends, since \fcharset or \cpg may still change the code page
    // that decodes them.
    std::string RawName;
    QString Name;
    bool NameDone = false;
};

// An entry stays automatic until one of its components is given, so the empty first entry of
// {\colortbl;\red255\green0\blue0;} is the automatic colour.
struct ColorEntry
{
    bool Auto = true;
    TColor Value = clBlack;
};

// Holds the state of a single reading. Nothing resets it and Run moves the result out, so each
// document needs a new object.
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
        // The order matters: a lead byte still held adds a character to the pending run, which is
        // then written out.
        FlushLead();
        FlushText();
        // A \par ends a paragraph, while a break in the result separates two lines. So "a\par
        // b\par" gives a, break, b; just one final break goes, and further empty lines are kept.
        if (!FPieces.empty() && FPieces.back().IsBreak)
            FPieces.pop_back();
        return std::move(FPieces);
    }

private:
    void Take(const Token &t)
    {
        // \* marks a destination only as the first thing in its group.
        FGroupStart = FGroupStartNext;
        // The flag lags one token behind: set when an opening brace is taken, it moves to
        // FGroupStart for the token that follows.
        FGroupStartNext = t.kind == Kind::GroupOpen;
        switch (t.kind) {
        case Kind::GroupOpen:
            FlushLead();
            FPendingSkip = 0;
            // Groups beyond the depth limit are only counted, not stacked, and their content is
            // dropped. The count lets the closing braces match up again, so text after the deep
            // part is read with the right state.
            if (FOverflow > 0 || FStack.size() >= std::size_t(RtfReader::MaxDepth)) {
                ++FOverflow;
                return;
            }
            {
                // \upr holds the same text twice; the copy in {\*\ud ...} is
                // Unicode and the one read, the ANSI copy before it is skipped.
                const bool ansiCopy = FState.UprPending;
                // Cleared before the state is pushed: otherwise closing the ANSI copy would bring
                // the flag back, and the Unicode group after it would be skipped too.
                FState.UprPending = false;
                FStack.push_back(FState);
                // A \* belongs to the group it stands in; an inner group inherits the skipping but
                // cannot be brought back by the outer star.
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
            // Covers an entry that closes without its semicolon. It must run before the state is
            // restored, while Dest is still that of the closing group; a skipped group inside the
            // entry, such as \panose, does not end the name.
            if (FState.Dest == Destination::FontTable)
                EndFontName();
            // A closing brace without an opening one is ignored; there is no state to return to.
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
                // One text token can hold both fallback and real text: with one character to skip,
                // "?x" loses the "?" and the "x" is read.
                const std::size_t skip = std::min<std::size_t>(std::size_t(FPendingSkip), t.Data.size());
                FPendingSkip -= int(skip);
                if (skip < t.Data.size())
                    Bytes(t.Data.substr(skip));
            } else {
                --FPendingSkip;
            }
            return;
        }
        // Words and symbols flush a held lead byte, but text and \'hh do not, because the trail
        // byte may come in either form: in code page 932, \'83 can be followed by \'41 or by a
        // plain A.
        switch (t.kind) {
        case Kind::Text:
            Bytes(t.Data);
            return;
        case Kind::HexByte:
            Byte(static_cast<unsigned char>(t.Param));
            return;
        case Kind::ControlSymbol:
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
            // Only the semicolon counts here, as it ends an entry; the components arrive as
            // control words.
            if (b == ';')
                EndColor();
            return;
        case Destination::Body:
            break;
        }
        const int cp = CodePage();
        // This byte is the trail whatever its value, even an ASCII letter. FLead is cleared first,
        // so that the byte after it starts a new character.
        if (FLead >= 0) {
            const auto lead = static_cast<unsigned char>(FLead);
            FLead = -1;
            Char(WindowsCodePages::DecodePair(FLeadCodePage, lead, b));
            return;
        }
        bool isLead = false;
        const char32_t c = WindowsCodePages::Decode(cp, b, isLead);
        if (isLead) {
            // Nothing is output until the next byte comes. The code page is kept with the lead, so
            // both halves are decoded by the same table.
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

    int CodePage() const
    {
        // A \cpg of the font goes before its \fcharset, and the document's code page serves when
        // neither names a usable one. Charset 204 thus gives 1251 even in a document that declares
        // 1252.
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
        // Hidden text is dropped here and not in Byte, so its double-byte pairs are still consumed
        // whole and the text after them stays aligned.
        if (FState.Dest != Destination::Body || FState.Hidden || c == 0)
            return;
        // Formats are compared when a character arrives, not when a word changes one, so "a\b\b0
        // b" stays one run.
        if (!FText.isEmpty() && FState.Key() != FTextState.Key())
            FlushText();
        // A run takes its format from its first character; FlushText uses this copy because FState
        // may have moved on by then.
        if (FText.isEmpty())
            FTextState = FState;
        if (c > 0x10FFFF)
            c = WindowsCodePages::Unknown;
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
        // The text before the break must be in the list first, or the two would change places.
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
        // Index 0 is the automatic colour even if the table gives its first entry components. An
        // automatic entry or an index past the table also leaves HasColor as it was created.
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
            // Escaped braces and backslashes can be part of a font's name, which Char would drop
            // as it takes body text only.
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
            // Anywhere else in a group, as older office suites write it among
            // a run's formatting, it marks nothing and the group is read.
            if (FGroupStart && FState.Dest != Destination::Skip) {
                // Skipping starts before the destination's word is known, so an unfamiliar one
                // needs no entry in the vocabulary. Word returns to BeforeStar for the few it
                // reads; in a group already skipped the star is ignored, so nothing there can be
                // revived.
                FState.BeforeStar = FState.Dest;
                FState.Starred = true;
                FState.Dest = Destination::Skip;
            }
            return;
        // A backslash right before a line end is another spelling of \par.
        case '\r':
        case '\n':
            Break();
            return;
        default:
            return; // \- optional hyphen, \| \: and unknown symbols
        }
    }

    // What a control word does: its kind says where it counts.
    enum class KeywordKind {
        Destination, // starts a destination, in any destination but a skipped one
        Document,    // the document's code page, default font and \uc\u
        Format,      // character formatting of the text
        Text,        // characters and line breaks
    };
    struct Keyword
    {
        std::string_view Word;
        KeywordKind Kind;
        // The decoder is passed in and not captured: the table is shared by all decoders, and only
        // lambdas without captures convert to a plain function pointer.
        void (*Action)(Decoder &d, bool hasParam, int param);
    };

    // The vocabulary of the reader, sorted by word once. Words that are no
    // keyword here are ignored.
    static const Keyword *FindKeyword(std::string_view w)
    {
        using K = KeywordKind;
        static const auto table = [] {
            const auto skip = [](Decoder &d, bool, int) { d.FState.Dest = Destination::Skip; };
            const auto underline = [](Decoder &d, bool hasParam, int param) {
                d.FState.Underline = !hasParam || param != 0;
            };
            std::vector<Keyword> t = {
                {"fonttbl", K::Destination, [](Decoder &d, bool, int) {
                     d.FState.Dest = Destination::FontTable;
                     // No entry is open until \fN comes, so bytes before it belong to no font and
                     // are dropped.
                     d.FFontEntry = -1;
                 }},
                {"colortbl", K::Destination, [](Decoder &d, bool, int) {
                     d.FState.Dest = Destination::ColorTable;
                     d.FColorEntry = ColorEntry();
                 }},
                {"upr", K::Destination, [](Decoder &d, bool, int) { d.FState.UprPending = true; }},

                {"ansi", K::Document, [](Decoder &d, bool, int) { d.FAnsiCodePage = 1252; }},
                {"mac", K::Document, [](Decoder &d, bool, int) { d.FAnsiCodePage = 10000; }},
                {"pc", K::Document, [](Decoder &d, bool, int) { d.FAnsiCodePage = 437; }},
                {"pca", K::Document, [](Decoder &d, bool, int) { d.FAnsiCodePage = 850; }},
                {"ansicpg", K::Document, [](Decoder &d, bool hasParam, int param) {
                     // An unsupported number leaves the code page chosen before, so in
                     // \ansi\ansicpgN the 1252 of \ansi remains.
                     if (hasParam && WindowsCodePages::Supported(param))
                         d.FAnsiCodePage = param;
                 }},
                {"deff", K::Document, [](Decoder &d, bool hasParam, int param) {
                     if (hasParam)
                         d.FDefaultFont = param;
                 }},
                {"uc", K::Document, [](Decoder &d, bool hasParam, int param) {
                     if (hasParam)
                         d.FState.SkipCount = std::clamp(param, 0, MaxUnicodeSkip);
                 }},
                {"u", K::Document, [](Decoder &d, bool hasParam, int param) { d.Unicode(hasParam ? param : 0); }},

                {"plain", K::Format, [](Decoder &d, bool, int) {
                     const GroupState fresh;
                     d.FState.Font = fresh.Font;
                     d.FState.Bold = d.FState.Italic = d.FState.Underline = d.FState.StrikeOut = d.FState.Hidden
                         = false;
                     d.FState.Color = fresh.Color;
                     d.FState.HalfPoints = fresh.HalfPoints;
                 }},
                {"b", K::Format, [](Decoder &d, bool hasParam, int param) { d.FState.Bold = !hasParam || param != 0; }},
                {"i", K::Format, [](Decoder &d, bool hasParam, int param) {
                     d.FState.Italic = !hasParam || param != 0;
                 }},
                {"ulnone", K::Format, [](Decoder &d, bool, int) { d.FState.Underline = false; }},
                {"strike", K::Format, [](Decoder &d, bool hasParam, int param) {
                     d.FState.StrikeOut = !hasParam || param != 0;
                 }},
                {"striked", K::Format, [](Decoder &d, bool hasParam, int param) {
                     d.FState.StrikeOut = !hasParam || param != 0;
                 }},
                {"v", K::Format, [](Decoder &d, bool hasParam, int param) { d.FState.Hidden = !hasParam || param != 0; }},
                {"cf", K::Format, [](Decoder &d, bool hasParam, int param) {
                     const int index = hasParam ? param : 0;
                     // The maximum with 1 keeps \cf0 valid when there is no colour table. An index
                     // outside the table leaves the current colour unchanged.
                     if (index >= 0 && std::size_t(index) < std::max<std::size_t>(d.FColors.size(), 1))
                         d.FState.Color = index;
                 }},
                {"fs", K::Format, [](Decoder &d, bool hasParam, int param) {
                     d.FState.HalfPoints = hasParam
                         ? std::clamp(param, RtfReader::MinHalfPoints, RtfReader::MaxHalfPoints)
                         : RtfReader::DefaultHalfPoints;
                 }},
                {"f", K::Format, [](Decoder &d, bool hasParam, int param) {
                     // Negative numbers become 0, because -1 in the state stands for the default
                     // font.
                     if (hasParam)
                         d.FState.Font = std::max(param, 0);
                 }},

                {"par", K::Text, [](Decoder &d, bool, int) { d.Break(); }},
                {"line", K::Text, [](Decoder &d, bool, int) { d.Break(); }},
                {"row", K::Text, [](Decoder &d, bool, int) { d.Break(); }},
                {"tab", K::Text, [](Decoder &d, bool, int) { d.Char(U'\t'); }},
                {"cell", K::Text, [](Decoder &d, bool, int) { d.Char(U'\t'); }},
                {"nestcell", K::Text, [](Decoder &d, bool, int) { d.Char(U'\t'); }},
                {"emdash", K::Text, [](Decoder &d, bool, int) { d.Char(0x2014); }},
                {"endash", K::Text, [](Decoder &d, bool, int) { d.Char(0x2013); }},
                {"lquote", K::Text, [](Decoder &d, bool, int) { d.Char(0x2018); }},
                {"rquote", K::Text, [](Decoder &d, bool, int) { d.Char(0x2019); }},
                {"ldblquote", K::Text, [](Decoder &d, bool, int) { d.Char(0x201C); }},
                {"rdblquote", K::Text, [](Decoder &d, bool, int) { d.Char(0x201D); }},
                {"bullet", K::Text, [](Decoder &d, bool, int) { d.Char(0x2022); }},
                {"emspace", K::Text, [](Decoder &d, bool, int) { d.Char(U' '); }},
                {"enspace", K::Text, [](Decoder &d, bool, int) { d.Char(U' '); }},
                {"qmspace", K::Text, [](Decoder &d, bool, int) { d.Char(U' '); }},
            };
            // Every kind of underline is underline to the board.
            for (std::string_view w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                       "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                       "ululdbwave", "ulw", "ulwave"})
                t.push_back({w, K::Format, underline});
            // Destinations whose content is no text of the document.
            for (std::string_view w :
                 {"stylesheet", "info", "pict", "object", "objdata", "themedata", "colorschememapping",
                  "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "revtbl", "rsidtbl",
                  "generator", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
                  "footerf", "footnote", "annotation", "atnid", "atnauthor", "fldinst", "filetbl", "private",
                  "userprops", "docvar", "bkmkstart", "bkmkend", "xe", "tc", "txe", "nonshppict", "pgdsctbl",
                  "protusertbl", "blipuid", "defchp", "defpap", "template", "pntxta", "pntxtb", "mmathPr",
                  "fchars", "lchars", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "shpinst",
                  "sp", "sn", "sv", "do", "falt", "panose", "fontemb", "fontfile", "wgrffmtfilter",
                  // The plain copy of nested tables for readers that know none;
                  // their cells are read where they stand.
                  "nonesttables"})
                t.push_back({w, K::Destination, skip});
            // The words come from three lists in no common order, and the binary search below
            // depends on this one.
            std::sort(t.begin(), t.end(), [](const Keyword &a, const Keyword &b) { return a.Word < b.Word; });
            return t;
        }();
        // The search gives the first word not less than w, which need not be w: "by" lands on
        // "cell". Hence the comparison before the entry is returned. Case counts, as in "mmathPr".
        const auto it = std::lower_bound(table.begin(), table.end(), w,
                                         [](const Keyword &k, std::string_view word) { return k.Word < word; });
        return it != table.end() && it->Word == w ? &*it : nullptr;
    }

    void Word(std::string_view w, bool hasParam, int param)
    {
        if (FState.Dest == Destination::Skip) {
            // Destinations we read, even when a writer marks them with \* as
            // optional: the Unicode copy of \upr and a field's visible result.
            if (FState.Starred && (w == "ud" || w == "fldrslt"))
                FState.Dest = FState.BeforeStar;
            // Only the first word after \* can bring the group back; the same word later in it
            // changes nothing.
            FState.Starred = false;
            return;
        }
        const Keyword *k = FindKeyword(w);
        // Tested before the two tables, so that a destination inside them, such as \falt in a
        // font's entry, is skipped and its text does not join the font's name.
        if (k && k->Kind == KeywordKind::Destination) {
            k->Action(*this, hasParam, param);
            return;
        }
        // Words in a table end here or in the next branch and never reach the body's actions: \f1
        // in the font table opens entry 1 and leaves the current font alone.
        if (FState.Dest == Destination::FontTable) {
            FontTableWord(w, hasParam, param);
            return;
        }
        if (FState.Dest == Destination::ColorTable) {
            ColorTableWord(w, param);
            return;
        }
        if (k)
            k->Action(*this, hasParam, param);
    }

    void ColorTableWord(std::string_view w, int param)
    {
        // Each component replaces its own byte of $00BBGGRR, so their order is free:
        // \red255\green128\blue0 gives 0x0080FF. Clamping keeps a large value from spilling into
        // the neighbouring byte.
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
    }

    void Unicode(int n)
    {
        // Negative values count from 65536; anything else out of range is no character.
        const long long v = n < 0 ? 65536LL + n : n;
        if (FState.Dest == Destination::Body)
            Char(v >= 0 && v <= 0xFFFF ? char32_t(v) : WindowsCodePages::Unknown);
        FPendingSkip = FState.SkipCount;
    }

    void FontTableWord(std::string_view w, bool hasParam, int param)
    {
        if (w == "f" && hasParam) {
            // Entries can follow each other without braces or a semicolon, so a new \fN also ends
            // the name before it.
            EndFontName();
            FFontEntry = param;
            // A number defined again starts from an empty entry, even when the table is full; a
            // new one is then refused. With FFontEntry at -1 the charset and name of a refused
            // font are ignored.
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
        // Bytes past the limit are dropped, but the entry still ends at its semicolon as usual.
        if (f->RawName.size() < MaxFontNameBytes)
            f->RawName.push_back(char(b));
    }

    void EndFontName()
    {
        FontEntry *f = CurrentFont();
        if (!f || f->NameDone)
            return;
        // The first call decodes the name and later ones return at once, so the semicolon, the
        // next \fN and the closing brace can each call this without harm.
        f->NameDone = true;
        // The same order of choice as in CodePage, applied to the entry being defined and not to
        // the current font.
        int cp = f->CodePage > 0 && WindowsCodePages::Supported(f->CodePage) ? f->CodePage : 0;
        if (cp == 0)
            cp = WindowsCodePages::OfCharset(f->Charset);
        if (cp == 0)
            cp = FAnsiCodePage;
        QString name;
        for (std::size_t i = 0; i < f->RawName.size(); ++i) {
            const auto b = static_cast<unsigned char>(f->RawName[i]);
            bool isLead = false;
            char32_t c = WindowsCodePages::Decode(cp, b, isLead);
            // A lead byte takes the next byte with it; as the last byte of the name it has no
            // trail and stays Unknown.
            if (isLead && i + 1 < f->RawName.size())
                c = WindowsCodePages::DecodePair(cp, b, static_cast<unsigned char>(f->RawName[++i]));
            if (c > 0 && c <= 0xFFFF)
                name.append(QChar(char16_t(c)));
        }
        f->Name = name.trimmed();
    }

    void EndColor()
    {
        // The position in the list is the number that \cf uses, so each semicolon must add an
        // entry, even an empty one. Entries past the limit are dropped, and no \cf can select
        // them.
        if (FColors.size() < MaxColors)
            FColors.push_back(FColorEntry);
        FColorEntry = ColorEntry();
    }

    std::vector<RtfReader::Piece> FPieces;
    // The state to return to for each open group; the current group's own is FState.
    std::vector<GroupState> FStack;
    GroupState FState;
    GroupState FTextState;
    QString FText;
    int FOverflow = 0;
    int FPendingSkip = 0;
    bool FGroupStart = false;     // the token being taken is the first of its group
    bool FGroupStartNext = false; // the next token will be

    // The lead byte waiting for its trail, or -1 for none.
    int FLead = -1;
    int FLeadCodePage = 0;
    bool FDone = false;

    int FAnsiCodePage = WindowsCodePages::Ansi;
    // Only a number, looked up at each use, because \deff normally stands before the font table.
    int FDefaultFont = 0;
    std::map<int, FontEntry> FFonts;
    int FFontEntry = -1;
    std::vector<ColorEntry> FColors;
    ColorEntry FColorEntry;
};

} // namespace

std::vector<RtfReader::Piece> RtfReader::Read(std::string_view rtf)
{
    return Decoder().Run(rtf);
}
