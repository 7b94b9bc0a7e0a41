#pragma once

#include "board/Board.h"

#include <QWidget>

// A board of 24 x 8 dots of 3 pixels in a window of its own, never shown.
struct TSmallBoard
{
    TSmallBoard()
    {
        Board.SetColumns(24);
        Board.SetRows(8);
        Board.SetDotSize(3);
    }
    QWidget Owner;
    TBoard Board{&Owner};
};
