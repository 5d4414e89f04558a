// Helpers for the menu's tests: finding its buttons and opening its panels.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/runtime.hpp"
#include "menu/custom.hpp"
#include "menu/menu.hpp"
#include "menu/music_button.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {

inline game_button* button(Game& g, double code) {
    for (game_button* b : g.rt().find<game_button>())
        if (b->code == code) return b;
    return nullptr;
}

inline game_button1* arrow(Game& g, double row, double right) {
    for (game_button1* a : g.rt().find<game_button1>())
        if (a->row == row && a->increases == right) return a;
    return nullptr;
}

inline std::vector<double> codes(Game& g) {
    std::vector<double> out;
    for (game_button* b : g.rt().find<game_button>()) out.push_back(b->code);
    std::sort(out.begin(), out.end());
    return out;
}

inline const SoundCommand kClick{SoundCommand::Kind::Play, "snd_skr1", false};

// Opens the menu and runs until the main buttons rest (32 updates).
inline void open_menu(Game& g) {
    g.open(kMenuScreen);
    g.sim.run(32);
}

// From a resting main panel, taps the main button `code` and runs until the
// new panel's buttons rest (the back button is the slowest: 34 updates).
inline void open_panel(Game& g, double code) {
    tap(g, button(g, code));
    g.sim.run(34);
}

}  // namespace tf::test
