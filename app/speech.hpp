// The words a screen reader hears of Twofold (the web page's live region):
// what each move on a board did, the game-over panel, a challenge board's
// level, and the board read row by row.
#pragma once

#include <memory>

#include "engine/game.hpp"

namespace tf {

std::unique_ptr<Speech> twofold_speech();

}  // namespace tf
