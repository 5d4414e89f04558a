#include "score/home.hpp"

#include "game/layers.hpp"
#include "score/rules.hpp"
#include "shell/fade.hpp"

namespace tf {

void home_button::on_create() {
    sprite = "spr_bg11";
    x1 = 0;
    gold = stored_coins(rt());
}

void home_button::on_update() {
    Runtime& r = rt();
    const Pointer& p = r.pointer();
    if (!p.pressed || x1 != 0 || !r.hit(*this, p.press_x, p.press_y)) return;
    r.play("snd_skr1");
    // Added to the count stored now: the game-over panel may have written
    // its reward since the board started.
    gold = add_coins(r, score_coins(r.g.nmb));
    r.create<game4_room>(320, 600, Layer::Square);
    x1 = 1;
}

void home_button::on_draw() {
    Runtime& r = rt();
    r.draw_sprite("spr_bg22", 0, 305, 30, 1, 1, 0, kWhite, 0.5);
    r.draw_sprite("spr_bg23", x1, 300, 30);
    r.draw_sprite("spr_bg12", 0, x + 10, y + 10, 1, 1, 0, kWhite, 0.5);
    r.draw_sprite("spr_bg11", x1, x, y);
    r.draw_sprite("spr_bg19", 0, x, y, 1, 1, 0, kTeal, 0.4);
}

}  // namespace tf
