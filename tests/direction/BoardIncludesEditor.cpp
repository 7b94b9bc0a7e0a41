// Must not build: the board knows nothing of the editor.
#include "board/Board.h"
#include "editor/UEdit.h"
