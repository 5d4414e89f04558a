// The names of the game's screens, written once for whoever opens one. What
// each screen holds from its start is the screen table's business
// (app/screens.cpp), which registers exactly these names.
#pragma once

namespace tf {

inline constexpr const char* kStartScreen = "rm_start";   // the title, then the board last played
inline constexpr const char* kMenuScreen = "rm_game";     // the menu and its panels
inline constexpr const char* kBoard3Screen = "rm_game_3";  // the 3x3 board
inline constexpr const char* kBoard4Screen = "rm_game_4";  // the 4x4 board, classic, custom or a level

}  // namespace tf
