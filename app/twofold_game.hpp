// Twofold as the backends take it: its identity, canvas, fonts, scales and
// start, in the one description every backend is handed.
#pragma once

#include "engine/game.hpp"

namespace tf {

const GameDescription& twofold_game();

}  // namespace tf
