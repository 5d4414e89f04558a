/*
 * Ties each screen name to a function that creates the entities on that screen, then opens
 * kStartScreen. Registering only hands these functions over, and each works on the runtime passed
 * to it. The board and menu names must match the strings that the fade classes return from
 * target().
 */
#include "shell/screens.hpp"

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board4/spawner.hpp"
#include "score/panel.hpp"
#include "shell/menu.hpp"
#include "shell/start.hpp"

namespace tf {

void register_screens(Runtime& rt) {
    rt.add_screen(kStartScreen, [](Runtime& r) { r.create<start>(0, 0, "screen"); });
    rt.add_screen("rm_game", [](Runtime& r) {
        r.create<game_control>(0, 0, "screen");
        r.create<game_draw>(0, 0, "screen");
    });
    // The 3x3 board: game3_control, game3_draw, game3_control_square.
    rt.add_screen("rm_game_3", [](Runtime& r) {
        r.create<game3_control>(0, 0, "screen");
        r.create<game3_draw>(0, 0, "screen");
        r.create<game3_control_square>(0, 0, "screen");
    });
    // The 4x4 board: control, draw, control_square.
    rt.add_screen("rm_game_4", [](Runtime& r) {
        r.create<control>(0, 0, "screen");
        r.create<draw>(0, 0, "screen");
        r.create<control_square>(0, 0, "screen");
    });
}

void start_game(Runtime& rt) {
    // Registration comes first, so the start screen's name is known when it is opened.
    register_screens(rt);
    rt.open_screen(kStartScreen);
}

}  // namespace tf
