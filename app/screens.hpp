// The screen table: every screen and the entities it holds from its start,
// and what the boards' set-up creates from the folders built on the boards.
// It lives in app/, where every folder of the game meets.
#pragma once

#include <span>
#include <string_view>

#include "engine/runtime.hpp"
#include "game/screens.hpp"

namespace tf {

// Adds the game's screens to the runtime.
void register_screens(Runtime& rt);

// The names of the table's screens, in its order (the start screen first).
std::span<const std::string_view> screen_names();

// Registers the screens and opens the start screen.
void start_game(Runtime& rt);
// Registers the screens and opens `screen` as the start screen leaves the
// game (the simulator's --screen).
void start_game_on(Runtime& rt, std::string_view screen);

}  // namespace tf
