// The game's canvas: portrait, 640 x 1136 units, on a calm light ground (the
// art's background colour; no screen draws a full-screen image of its own).
// The backends letterbox it with the same ground, so a tall phone or a wide
// window shows no frame around it.
#pragma once

#include "engine/frame.hpp"

namespace tf {

inline constexpr Canvas kCanvas{640, 1136, {0xf2, 0xef, 0xe8}};

}  // namespace tf
