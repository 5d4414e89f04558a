#include "shell/screens.hpp"

#include "shell/start.hpp"

namespace tf {

void register_screens(Runtime& rt) {
    rt.add_screen(kStartScreen, [](Runtime& r) { r.create<start>(0, 0, "screen"); });
    // The menu: game_control and game_draw.
    rt.add_screen("rm_game", [](Runtime&) {});
    // The 3x3 board: game3_control, game3_draw, game3_control_square.
    rt.add_screen("rm_game_3", [](Runtime&) {});
    // The 4x4 board: control, draw, control_square.
    rt.add_screen("rm_game_4", [](Runtime&) {});
}

void start_game(Runtime& rt) {
    register_screens(rt);
    rt.open_screen(kStartScreen);
}

}  // namespace tf
