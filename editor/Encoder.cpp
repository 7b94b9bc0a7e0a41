#include "editor/Encoder.h"

#include "text/Convert.h"
#include "platform/controls/RichEdit.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <vector>

int ColorIndex(TColor color)
{
    switch (color) {
    case clRed: return BoardFormat::Red;
    case clLime: return BoardFormat::Green;
    case clYellow: return BoardFormat::Yellow;
    default: return BoardFormat::NoColor;
    }
}

int ModeBase(TFontStyles style)
{
    if (style == TFontStyles())
        return BoardFormat::Steady;
    if (style == TFontStyles(fsUnderline))
        return BoardFormat::Flash;
    if (style == (fsUnderline | fsStrikeOut))
        return BoardFormat::ScrollUp;
    if (style == TFontStyles(fsStrikeOut))
        return BoardFormat::ScrollDown;
    return -1;
}

int AttrCode(TFontStyles style, TColor color)
{
    const int index = ColorIndex(color);
    const int base = ModeBase(style);
    if (index == BoardFormat::NoColor || base < 0)
        return 0;
    return BoardFormat::AttrCode(BoardFormat::TMode(base), BoardFormat::TColorIndex(index));
}

QByteArray KeptText(QByteArrayView Text, std::vector<int> *CaretAfter)
{
    QByteArray kept;
    kept.reserve(Text.size());
    if (CaretAfter)
        CaretAfter->reserve(size_t(Text.size()));
    int position = 0;
    for (qsizetype j = 0; j < Text.size(); ++j) {
        const auto b = static_cast<unsigned char>(Text[j]);
        if (b == '\r' && j + 1 < Text.size() && Text[j + 1] == '\n')
            ++j;
        ++position;
        if (b >= BoardFormat::FirstChar) {
            kept.append(char(b));
            if (CaretAfter)
                CaretAfter->push_back(position);
        }
    }
    return kept;
}

namespace {

// The seconds of the marker at caret position Marker.
int Seconds(const QByteArray &Digit, int Marker)
{
    try {
        return StrToInt(Digit);
    } catch (const EConvertError &e) {
        throw EPauseMarkerError(e.Message(), Marker);
    }
}

} // namespace

QByteArray AttrTxtToStr(const std::vector<TTextRun> &Runs, int *CaretAfterRead)
{
    int caret = 0;
    const auto report = qScopeGuard([&] {
        if (CaretAfterRead)
            *CaretAfterRead = caret;
    });
    const auto keeps = [](const TTextRun &run) {
        return std::any_of(run.Text.cbegin(), run.Text.cend(),
                           [](char c) { return static_cast<unsigned char>(c) >= BoardFormat::FirstChar; });
    };
    QByteArray out;
    if (Runs.empty())
        return out;
    qsizetype size = 0;
    for (const TTextRun &run : Runs)
        size += run.Text.size();
    out.reserve(size + 16);
    const auto first = std::find_if(Runs.cbegin(), Runs.cend(), keeps);
    const TTextRun &lead = first != Runs.cend() ? *first : Runs.front();
    TFontStyles prevStyle = lead.Style;
    TColor prevColor = lead.Color;
    if (const int code = AttrCode(prevStyle, prevColor)) {
        out.append(AttrSwitch);
        out.append(char(code));
    }

    int position = 0;
    // The caret position before the pause marker whose digit comes next; -1: none.
    int marker = -1;
    for (const TTextRun &run : Runs) {
        const QByteArray &text = run.Text;
        for (qsizetype j = 0; j < text.size(); ++j) {
            const auto c = static_cast<unsigned char>(text[j]);
            if (c == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
                ++j;
            ++position;
            if (c < BoardFormat::FirstChar) {
                if (caret == 0)
                    caret = 1;
                continue;
            }
            caret = position;
            if (marker >= 0) {
                out.append(char(Seconds(QByteArray(1, char(c)), marker)));
                marker = -1;
                continue;
            }
            if (run.Style != prevStyle || run.Color != prevColor) {
                if (const int code = AttrCode(run.Style, run.Color)) {
                    out.append(AttrSwitch);
                    out.append(char(code));
                }
                prevStyle = run.Style;
                prevColor = run.Color;
            }
            if (c == PauseMarker) {
                out.append(PauseCode);
                marker = position - 1;
            } else {
                out.append(char(c));
            }
        }
    }
    // A marker at the very end has no seconds: refuse it as a missing digit,
    // so the board never gets a pause code without its seconds byte.
    if (marker >= 0)
        Seconds(QByteArray(), marker);
    return out;
}

QByteArray AttrTxtToStr(const QTextDocument &Document)
{
    return AttrTxtToStr(TextRuns(Document));
}

QByteArray AttrTxtToStr(TRichEdit &Edit)
{
    int caret = 0;
    QByteArray out;
    try {
        out = AttrTxtToStr(TextRuns(*Edit.document()), &caret);
    } catch (const EPauseMarkerError &) {
        Edit.PlaceCaret(caret);
        throw;
    }
    Edit.PlaceCaret(caret);
    return out;
}

namespace {

// Code page 1251 0x80..0xBF on the board: the code page 866 code where that
// code page has the character, a look-alike where it has none, "?" otherwise.
// The letter ё stays at 0xB8, where the font holds its glyph.
constexpr std::array<unsigned char, 64> Symbols = {
    '?', '?', '\'', '?', '"', '.', '?', '?',   // 80 Ђ Ѓ ‚ ѓ „ … † ‡
    '?', '?', '?', '<', '?', '?', '?', '?',    // 88 € ‰ Љ ‹ Њ Ќ Ћ Џ
    '?', '\'', '\'', '"', '"', 0xF9, '-', '-', // 90 ђ ‘ ’ “ ” • – —
    '?', '?', '?', '>', '?', '?', '?', '?',    // 98 (none) ™ љ › њ ќ ћ џ
    ' ', 0xF6, 0xF7, 'J', 0xFD, '?', '?', '?', // A0 nbsp Ў ў Ј ¤ Ґ ¦ §
    0xF0, '?', 0xF2, '"', '?', '-', '?', 0xF4, // A8 Ё © Є « ¬ soft-hyphen ® Ї
    0xF8, '?', 'I', 'i', '?', '?', '?', 0xFA,  // B0 ° ± І і ґ µ ¶ ·
    0xB8, 0xFC, 0xF3, '"', 'j', 'S', 's', 0xF5, // B8 ё № є » ј Ѕ ѕ ї
};

} // namespace

QByteArray WinToDos(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        unsigned char r = b;
        if (b >= 0xF0)
            r = b - 0x10;
        else if (b >= 0xC0)
            r = b - 0x40;
        else if (b >= 0x80)
            r = Symbols[b - 0x80];
        out[i] = char(r);
    }
    return out;
}
