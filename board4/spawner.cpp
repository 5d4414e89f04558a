/*
 * Sets how many extra tiles a 4x4 spawn adds, then reports the move.
 */
#include "board/spawner.hpp"

#include "board4/control.hpp"
#include "game/globals.hpp"

namespace tf {

double control_square::extra_tiles(control& board) {
    for (const square* c : board.cells)
        if (c->occupied == 0) extra_count += 1;
    // Counting continues from extra_count, which must therefore start at 0: 5 free cells with a
    // maximum of 2 give 2.
    if (extra_count >= globals(rt()).max_extra_tiles) extra_count = globals(rt()).max_extra_tiles;
    return extra_count;
}

void control_square::spawned(control& board) {
    if (board.parts().count_move) board.parts().count_move(rt());
    extra_count = 0;
}

}  // namespace tf
