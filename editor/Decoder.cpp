#include "editor/Decoder.h"

#include "editor/Encoder.h"
#include "text/FieldDocument.h"
#include "text/codepages/CodePage1251.h"
#include "text/rtf/CharFormat.h"

#include <QTextCursor>
#include <QTextDocument>

#include <array>

namespace {

std::array<int, 256> MakeReverse()
{
    std::array<int, 256> reverse;
    reverse.fill(-1);
    // Bytes that stand for themselves first, so that "?" decodes to "?".
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == PauseMarker)
            continue;
        const auto to = static_cast<unsigned char>(WinToDos(QByteArray(1, char(b)))[0]);
        if (to == b)
            reverse[to] = b;
    }
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == PauseMarker)
            continue;
        const auto to = static_cast<unsigned char>(WinToDos(QByteArray(1, char(b)))[0]);
        if (reverse[to] < 0)
            reverse[to] = b;
    }
    return reverse;
}

QString Hex(unsigned char b)
{
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

int DosToWinChar(unsigned char Board)
{
    static const std::array<int, 256> reverse = MakeReverse();
    return reverse[Board];
}

char16_t BoardCharToUnicode(unsigned char Board)
{
    static constexpr char16_t High[16] = {u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў',
                                          u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00A0'};
    if (Board < 0x80)
        return char16_t(Board);
    if (Board <= 0xAF)
        return char16_t(u'А' + (Board - 0x80));
    if (Board == 0xB8)
        return u'ё';
    if (Board >= 0xE0 && Board <= 0xEF)
        return char16_t(u'р' + (Board - 0xE0));
    if (Board >= 0xF0)
        return High[Board - 0xF0];
    return u'\uFFFD';
}

TDecodedBoardString DecodeBoardString(QByteArrayView Board)
{
    TDecodedBoardString out;
    int code = 0;
    const auto append = [&](const QByteArray &text) {
        if (out.Runs.empty() || out.Runs.back().Code != code)
            out.Runs.push_back({code, {}});
        out.Runs.back().Text += text;
    };
    const auto fault = [&](qsizetype offset, const QString &what) { out.Faults.push_back({offset, what}); };

    BoardFormat::ReadItems(Board, [&](const BoardFormat::TItem &item) {
        using BoardFormat::TItem;
        switch (item.Fault) {
        case TItem::NoAttrCode:
            return fault(item.Offset, QStringLiteral("attribute code 0x10 without its value"));
        case TItem::UnknownAttrCode:
            return fault(item.Offset + 1,
                         QStringLiteral("unknown attribute value %1 (the values are 1-3, 5-7, 9-11, 13-15)")
                             .arg(Hex(static_cast<unsigned char>(item.Value))));
        case TItem::NoSeconds:
            return fault(item.Offset, QStringLiteral("pause code 0x11 without its seconds (0 to 9)"));
        case TItem::NoCharacter:
            return fault(item.Offset, QStringLiteral("byte %1 is no character, attribute code or pause code")
                                          .arg(Hex(static_cast<unsigned char>(item.Value))));
        case TItem::Whole:
            break;
        }
        switch (item.Kind) {
        case TItem::Switch:
            code = item.Value;
            break;
        case TItem::Pause:
            append(QByteArray(1, char(PauseMarker)) + char('0' + item.Value));
            break;
        case TItem::Character:
            if (const int win = DosToWinChar(static_cast<unsigned char>(item.Value)); win < 0)
                fault(item.Offset, QStringLiteral("byte %1 is no character that the encoder writes")
                                       .arg(Hex(static_cast<unsigned char>(item.Value))));
            else
                append(QByteArray(1, char(win)));
            break;
        case TItem::Stray:
            break;
        }
    });
    return out;
}

TColor CodeColor(int Code)
{
    switch (BoardFormat::ColorOf(Code)) {
    case BoardFormat::Red: return clRed;
    case BoardFormat::Green: return clLime;
    case BoardFormat::Yellow: return clYellow;
    case BoardFormat::NoColor: break;
    }
    return clBlack;
}

TFontStyles CodeStyle(int Code)
{
    switch (BoardFormat::ModeOf(Code)) {
    case BoardFormat::Flash: return fsUnderline;
    case BoardFormat::ScrollUp: return fsUnderline | fsStrikeOut;
    case BoardFormat::ScrollDown: return fsStrikeOut;
    case BoardFormat::Steady: break;
    }
    return {};
}

void StrToAttrTxt(QTextDocument &Document, const std::vector<TBoardRun> &Runs)
{
    FieldDocument::Reset(Document);
    const QTextCharFormat typing = FieldDocument::TypingFormat();
    QTextCursor c(&Document);
    // Inside an edit block the cursor does not measure the line for its x.
    c.beginEditBlock();
    for (const TBoardRun &run : Runs) {
        QTextCharFormat format = typing;
        CharFormat::SetColor(format, CodeColor(run.Code));
        CharFormat::SetStyles(format, CodeStyle(run.Code));
        c.insertText(CodePage1251::Sanitize(CodePage1251::Decode(run.Text)), format);
    }
    c.endEditBlock();
}
