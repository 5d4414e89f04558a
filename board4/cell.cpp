/*
 * Draws one cell in layers: the tile, then ice if it is frozen, then the challenge marking on top.
 */
#include "board4/cell.hpp"

#include <string_view>

#include "game/colours.hpp"

namespace tf {

void square::on_draw() {
    if (wall == kBlocked) {
        rt().draw({.sprite = "spr_bg3", .frame = index, .x = x, .y = y, .colour = kBlack, .alpha = occupied});
        // Written again on each draw, so a wall's value returns to -2 even if something changed
        // it.
        value = -2;
        return;
    }
    if (wall != kOpen && wall != kFrozen) return;
    draw_tile(1);
    if (wall == kFrozen) rt().draw({.sprite = "spr_game_ice", .x = x, .y = y, .alpha = 0.6});
    if (marking != 0 && marking_sprite)
        if (const std::string_view mark = marking_sprite(marking); !mark.empty())
            rt().draw({.sprite = mark, .x = x, .y = y, .alpha = 0.9});
}

}  // namespace tf
