#include "score/home.hpp"

#include "game/colours.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"
#include "score/rules.hpp"
#include "ui/button.hpp"
#include "ui/fade.hpp"

namespace tf {

void home_button::on_create() {
    sprite = "spr_bg11";
    used = 0;
    coins = stored_coins(rt());
}

void home_button::on_update() {
    Runtime& r = rt();
    if (used != 0 || !pressed_on(*this)) return;
    r.play("snd_skr1");
    // Added to the count stored now: the game-over panel may have written
    // its reward since the board started.
    coins = add_coins(r, score_coins(globals(r).score));
    r.create<game4_room>(320, 600, Layer::Fades);
    used = 1;
}

void home_button::on_draw() {
    Runtime& r = rt();
    r.draw({.sprite = "spr_bg22", .x = 305, .y = 30, .alpha = 0.5});
    r.draw({.sprite = "spr_bg23", .frame = used, .x = 300, .y = 30});
    draw_button(*this, {.shadow = "spr_bg12", .face = "spr_bg11", .frame = used, .shadow_alpha = 0.5});
    r.draw({.sprite = "spr_bg19", .x = x, .y = y, .colour = kTeal, .alpha = 0.4});
}

}  // namespace tf
