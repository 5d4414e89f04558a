#include "score/game_over.hpp"

#include "game/globals.hpp"
#include "game/screens.hpp"
#include "score/rules.hpp"

namespace tf {

void game4_ui::on_create() {
    sprite = "spr_game4_ui";
    alpha = 0;
    timer = 0;
    coins = stored_coins(rt());
}

void game4_ui::on_update() {
    Runtime& r = rt();
    alpha += 0.01;
    timer += 1;
    if (y < kRestY) y += 4;
    else y = kRestY;
    if (timer >= kShownFor) {
        // Added to the count stored now, not to `coins`: a home reward written
        // while the panel was open must not be lost.
        coins = add_coins(r, score_coins(globals(r).score) + 1);
        r.open_screen(kBoard4Screen);
    }
}

void game4_ui::on_draw() { rt().draw({.sprite = sprite, .x = x, .y = y, .alpha = alpha > 1 ? 1 : alpha}); }

}  // namespace tf
