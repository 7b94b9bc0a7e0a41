// Must not build: our layer over Qt knows nothing of the board.
#include "platform/controls/RichEdit.h"
#include "board/Board.h"
