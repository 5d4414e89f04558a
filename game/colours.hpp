// The game's colours, the tints its draws use besides white (which leaves an
// image as it is).
#pragma once

#include "engine/frame.hpp"

namespace tf {

inline constexpr Colour kTeal{0, 128, 128};      // score panels, buttons' symbols, challenge banners
inline constexpr Colour kMidGrey{128, 128, 128}; // best scores, the menu's notes
inline constexpr Colour kBlack{0, 0, 0};         // blocked cells

}  // namespace tf
