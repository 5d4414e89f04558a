// What a screen will draw before it opens: a fade leads to a screen that is
// known from its first update, so the screen's first frame is made in a
// runtime of its own meanwhile, from the game's globals and settings as they
// are now, and the renderer makes its textures and texts during the fade
// rather than inside that frame.
#pragma once

#include <string_view>
#include <vector>

#include "engine/frame.hpp"
#include "engine/game.hpp"

namespace tf {
class Runtime;
}

namespace tf::sdl {

// The screen a live entity of `rt` leads to (a fade under way), other than
// the screen shown now; "" for none.
std::string_view coming_screen(const Runtime& rt);

// The draw list of `screen`'s first frame as the game would make it now: a
// runtime of its own opens it from an update, as a fade does, with `rt`'s
// globals and a view of its settings that reads them and writes nothing. Its
// random draws (where the tiles land) are its own; `rt` is not touched.
// Its sprite names point into `rt`'s sprite book. Empty for a game that
// cannot start on that screen.
std::vector<DrawCommand> first_frame_of(const GameDescription& game, const Runtime& rt, std::string_view screen);

}  // namespace tf::sdl
