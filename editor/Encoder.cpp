#include "editor/Encoder.h"

#include "platform/Convert.h"
#include "platform/controls/RichEdit.h"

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

QByteArray AttrTxtToStr(TRichEdit &Edit)
{
    std::vector<int> caretAfter;
    const QByteArray kept = KeptText(Edit.Lines.Text(), &caretAfter);

    const auto readAt = [&Edit](int caret, TFontStyles &style, TColor &color) {
        Edit.SetSelStart(caret);
        style = Edit.SelAttributes.Style();
        color = Edit.SelAttributes.Color();
    };

    QByteArray out;
    out.reserve(kept.size() + 16);
    // Every read moves the caret and is reported; the widget's caret follows once.
    Edit.DeferCaretMoves([&] {
        TFontStyles prevStyle;
        TColor prevColor;
        readAt(kept.isEmpty() ? 1 : caretAfter[0], prevStyle, prevColor);
        if (const int code = AttrCode(prevStyle, prevColor)) {
            out.append(AttrSwitch);
            out.append(char(code));
        }

        for (qsizetype i = 0; i < kept.size(); ++i) {
            const auto c = static_cast<unsigned char>(kept[i]);
            const bool afterMarker = i > 0 && static_cast<unsigned char>(kept[i - 1]) == PauseMarker;
            TFontStyles style;
            TColor color;
            readAt(caretAfter[size_t(i)], style, color);
            if (!afterMarker) {
                if (style != prevStyle || color != prevColor) {
                    if (const int code = AttrCode(style, color)) {
                        out.append(AttrSwitch);
                        out.append(char(code));
                    }
                }
                prevStyle = style;
                prevColor = color;
            }
            if (afterMarker)
                out.append(char(Seconds(QByteArray(1, char(c)), caretAfter[size_t(i - 1)] - 1)));
            else if (c == PauseMarker)
                out.append(PauseCode);
            else
                out.append(char(c));
        }
    });

    // A marker at the very end has no seconds: refuse it as a missing digit,
    // so the board never gets a pause code without its seconds byte.
    const qsizetype n = kept.size();
    if (n > 0 && static_cast<unsigned char>(kept[n - 1]) == PauseMarker
        && (n == 1 || static_cast<unsigned char>(kept[n - 2]) != PauseMarker))
        Seconds(QByteArray(), caretAfter[size_t(n - 1)] - 1);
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
