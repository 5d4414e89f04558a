// The web backend: runs a game in the page that platform/web/page lays out.
//
//   int main() { return tf::web::run(tf::twofold_game()); }
//
// run() reads the asset manifests the page fetched, makes the runtime and
// starts the game, hands the browser's animation frames to it and returns
// (the page lives on; Emscripten keeps the runtime). The page's live region
// is told the screen's name and the description's score. A test build
// (TWOFOLD_WEB_TEST_VIEW) also exports twofold_state(), the frame as the
// simulator's trace writes it.
#pragma once

#include "engine/game.hpp"

namespace tf::web {

int run(const GameDescription& desc);

}  // namespace tf::web
