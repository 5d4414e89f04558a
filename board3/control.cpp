/*
 * Sets up the 3x3 board in order: random seed, music, state, cells, then starting tiles.
 */
#include "board3/control.hpp"

#include "music/music.hpp"

namespace tf {

void game3_control::on_create() {
    Runtime& r = rt();
    r.rng().seed_from_clock();
    start_music_if_silent(r);
    reset_state();
    create_cells();
    home = parts_.home(r);
    undo = parts_.undo(r, *this);
    place_starting_tiles();
}

}  // namespace tf
