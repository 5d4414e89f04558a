// The even scales other than 1 at which the screens draw images: the 3x3
// board's tiles and slots, and the slide animation, which shrinks a tile to
// half and grows it back to three quarters on either board. The desktop
// rasterises each of them ahead, so that no screen's first frame (nor a
// slide's) waits for one. The soak test holds this list to what the screens
// really draw.
#pragma once

#include "engine/game.hpp"

namespace tf {

inline constexpr DrawnScale kDrawnScales[] = {
    {"spr_bg3", 1.3},           {"spr_bg2", 1.3},           {"spr_image_square", 0.5},
    {"spr_image_square", 0.55}, {"spr_image_square", 0.6},  {"spr_image_square", 0.65},
    {"spr_image_square", 0.7},  {"spr_image_square", 0.75},
};

}  // namespace tf
