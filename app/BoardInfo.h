#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// What `lumo-cli info` tells about a text.
struct TBoardInfo
{
    struct TUnshown
    {
        int Position = 0; // among the text's characters, from 1
        QString Typed;
        QString Shown;
    };

    // The text's characters as the encoder reads them (line breaks and other
    // control characters left out; a pause marker is two).
    int Characters = 0;
    int Bytes = 0;
    int Cells = 0;
    // The time of one pass on the board's simulated clock: from a cell
    // entering the board to the same cell entering again.
    std::int64_t PassMilliseconds = 0;
    QList<TUnshown> Unshown;
};

// One pass of the board string on a board of Columns dots across, on the
// simulated clock: from the step whose shift brings a cell in to the step
// whose shift brings the same cell in again, as many shifts as there are
// cells (Cells gets their number). The board at the start of a pass looks as
// it does at the start of the next: the text follows itself without a gap.
// 0 for a text without cells.
std::int64_t PassMilliseconds(const QByteArray &Board, int Columns, int &Cells);

// Text: the field's text as Lines.Text gives it (code page 1251); Board: its
// board string; Columns: the board on which the pass is timed.
TBoardInfo BoardInfo(const QByteArray &Text, const QByteArray &Board, int Columns);
