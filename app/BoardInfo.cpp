#include "app/BoardInfo.h"

#include "board/BoardSimulator.h"
#include "editor/Decoder.h"
#include "editor/Encoder.h"
#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"

#include <memory>

std::int64_t PassMilliseconds(const QByteArray &Board, int Columns, int &Cells)
{
    auto simulator = std::make_unique<TBoardSimulator>(std::uint16_t(Columns), 8, 1);
    const TBoardModel &board = simulator->Model();
    simulator->ShowText(Board);
    Cells = int(board.Text().size());
    if (Cells == 0)
        return 0;

    // A shift every 6 steps, a pause of at most 9 s per pair of cells: this
    // many steps always hold a pass and the shift before it.
    const std::int64_t limit = std::int64_t(Cells) * (6 + 9 * 40) + 100;
    std::int64_t firstShift = -1;
    int shifts = 0;
    for (std::int64_t k = 0; k < limit; ++k) {
        const std::uint16_t phase = board.ColPhase();
        if (!simulator->Step())
            break;
        if (phase == 6 && board.ColPhase() == 1) {
            if (firstShift < 0)
                firstShift = simulator->Now();
            else if (++shifts == Cells)
                return simulator->Now() - firstShift;
        }
    }
    throw EStreamError(QStringLiteral("The text does not come round on the board"));
}

TBoardInfo BoardInfo(const QByteArray &Text, const QByteArray &Board, int Columns)
{
    TBoardInfo info;
    info.Bytes = int(Board.size());
    info.PassMilliseconds = PassMilliseconds(Board, Columns, info.Cells);

    const QByteArray kept = KeptText(Text);
    info.Characters = int(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto c = static_cast<unsigned char>(kept[i]);
        // The pause marker and its digit are a pause, not characters on the board.
        if (c == PauseMarker) {
            ++i;
            continue;
        }
        const QChar typed(CodePage1251::ToUnicode(c));
        const QChar shown(BoardCharToUnicode(static_cast<unsigned char>(WinToDos(QByteArray(1, char(c)))[0])));
        if (typed != shown)
            info.Unshown.append({int(i) + 1, QString(typed), QString(shown)});
    }
    return info;
}
