#include "board/spawner.hpp"

#include "board4/control.hpp"
#include "game/globals.hpp"

namespace tf {

double control_square::extra_tiles(control& board) {
    for (const square* c : board.cells)
        if (c->x2 == 0) word += 1;
    if (word >= globals(rt()).max_extra_tiles) word = globals(rt()).max_extra_tiles;
    return word;
}

void control_square::spawned(control& board) {
    if (board.parts().count_move) board.parts().count_move(rt());
    word = 0;
}

}  // namespace tf
