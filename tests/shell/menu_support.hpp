// Helpers for the menu's tests: a headless game, taps, and finding buttons.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "shell/custom.hpp"
#include "shell/menu.hpp"
#include "shell/music_button.hpp"
#include "shell/screens.hpp"
#include "support/fixture.hpp"

namespace tf::test {

// Sprite boxes for the menu's hit tests until the game's own manifest lists
// the menu's images.
inline constexpr const char* kMenuManifest =
    "spr_game_ui1 2 400 160 200 80\n"
    "spr_game_ui4 2 120 120 60 60\n"
    "spr_game_ui7 2 200 120 100 60\n";

// A headless game like Game, whose sprite book holds the menu's boxes.
struct MenuGame {
    explicit MenuGame(std::uint64_t seed = 1) : sim(options(seed)) { register_screens(sim.runtime()); }
    TempDir dir;
    TempDir assets;
    Headless sim;
    Runtime& rt() { return sim.runtime(); }
    void open(const std::string& screen) {
        rt().g.sound = 0;
        rt().open_screen(screen);
    }

private:
    Headless::Options options(std::uint64_t seed) {
        assets.write("sprites.manifest", kMenuManifest);
        Headless::Options o;
        o.seed = seed;
        o.settings_dir = dir.path();
        o.asset_dir = assets.path();
        return o;
    }
};


// A press at (x, y) seen in the next frame, which is run; the release follows
// in the frame after.
inline const FrameOutput& tap(MenuGame& g, double x, double y) {
    g.sim.press(x, y);
    const FrameOutput& f = g.sim.step();
    g.sim.release(x, y);
    return f;
}

// Taps an entity where it stands.
inline const FrameOutput& tap(MenuGame& g, const Entity* e) { return tap(g, e->x, e->y); }

inline game_button* button(MenuGame& g, double code) {
    for (game_button* b : g.rt().find<game_button>())
        if (b->x2 == code) return b;
    return nullptr;
}

inline game_button1* arrow(MenuGame& g, double row, double right) {
    for (game_button1* a : g.rt().find<game_button1>())
        if (a->x3 == row && a->x1 == right) return a;
    return nullptr;
}

inline std::vector<double> codes(MenuGame& g) {
    std::vector<double> out;
    for (game_button* b : g.rt().find<game_button>()) out.push_back(b->x2);
    std::sort(out.begin(), out.end());
    return out;
}

inline int count_sound(const FrameOutput& f, const SoundCommand& s) {
    return static_cast<int>(std::count(f.sounds.begin(), f.sounds.end(), s));
}

inline const SoundCommand kClick{SoundCommand::Kind::Play, "snd_skr1", false};

inline bool drew(const FrameOutput& f, const std::string& sprite) {
    return std::any_of(f.draws.begin(), f.draws.end(), [&](const DrawCommand& d) {
        const auto* s = std::get_if<DrawSprite>(&d);
        return s && s->sprite == sprite;
    });
}

// Opens the menu and runs until the main buttons rest (32 updates).
inline void open_menu(MenuGame& g) {
    g.open("rm_game");
    g.sim.run(32);
}

// From a resting main panel, taps the main button `code` and runs until the
// new panel's buttons rest (the back button is the slowest: 34 updates).
inline void open_panel(MenuGame& g, double code) {
    tap(g, button(g, code));
    g.sim.run(34);
}

}  // namespace tf::test
