#include "board3/control.hpp"

#include "board4/spawner.hpp"
#include "shell/music.hpp"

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

void game3_control_square::on_create() { rt().rng().seed_from_clock(); }

void game3_control_square::on_update() {
    Runtime& r = rt();
    if (x1 != 1 || r.exists<game3_image_square>()) return;
    if (!board_) board_ = r.first<game3_control>();
    if (!board_) return;
    x3 = spawn_value(r.rng());
    spawn_tiles(r.rng(), board_->cells, x3, 1, kBoard3.spawn_draw_max);
    x1 = 0;
}

}  // namespace tf
