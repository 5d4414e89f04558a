// The screen table: every screen and the entities it holds from its start,
// and what the boards' set-up creates from the folders built on the boards.
// It lives in app/, where every folder of the game meets.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

inline constexpr const char* kStartScreen = "rm_start";

// Adds the game's screens to the runtime.
void register_screens(Runtime& rt);

// Registers the screens and opens the start screen.
void start_game(Runtime& rt);

}  // namespace tf
