#include "board4/spawner.hpp"

#include "board4/control.hpp"
#include "board4/slide.hpp"

namespace tf {

void control_square::on_create() { rt().rng().seed_from_clock(); }

void control_square::on_update() {
    Runtime& r = rt();
    if (x1 != 1 || r.exists<image_square>()) return;
    if (!board_) board_ = r.first<control>();
    if (!board_) return;
    x3 = spawn_value(r.rng());
    for (const square* c : board_->cells)
        if (c->x2 == 0) word += 1;
    if (word >= r.g.word) word = r.g.word;
    spawn_tiles(r.rng(), board_->cells, x3, word + 1, kBoard4.spawn_draw_max);
    if (board_->parts().count_move) board_->parts().count_move(r);
    word = 0;
    x1 = 0;
}

}  // namespace tf
