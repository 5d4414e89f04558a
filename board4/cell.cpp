#include "board4/cell.hpp"

#include <string_view>

namespace tf {

void square::on_draw() {
    if (black == kBlocked) {
        rt().draw({.sprite = "spr_bg3", .frame = index, .x = x, .y = y, .colour = kBlack, .alpha = x2});
        nmb = -2;
        return;
    }
    if (black != kOpen && black != kFrozen) return;
    draw_tile(1);
    if (black == kFrozen) rt().draw({.sprite = "spr_game_ice", .x = x, .y = y, .alpha = 0.6});
    static constexpr std::string_view marks[] = {"spr_bg25", "spr_bg26", "spr_game_wind1", "spr_game_same1"};
    for (int t = 1; t <= 4; ++t)
        if (tp == t) rt().draw({.sprite = marks[t - 1], .x = x, .y = y, .alpha = 0.9});
}

}  // namespace tf
