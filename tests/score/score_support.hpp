// Helpers for the score tests: the two boards' kinds side by side, setting a
// board's cells, swipes that run until the move is over, and taps.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "board4/spawner.hpp"
#include "challenge/play.hpp"
#include "score/game_over.hpp"
#include "score/home.hpp"
#include "score/panel.hpp"
#include "score/undo.hpp"
#include "support/fixture.hpp"

namespace tf::test {

struct Board4 {
    using Control = control;
    using Panel = draw;
    using Undo = button_last;
    using Home = button;
    using Slide = image_square;
    using Spawner = control_square;
    static constexpr int kSide = 4;
    static constexpr const char* kScreen = "rm_game_4";
    // Full, no equal neighbours but the 8, 8 in row 0. A right swipe merges
    // them (16 points) and leaves cell 0 the only empty cell; whatever the
    // spawner puts there (2 or 4), the board has then ended. Up and down
    // change nothing on it.
    static std::vector<double> full() {
        return {8, 8, 64, 32, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 2, 4, 2, 4};
    }
    // Only two 2s in row 0: every right or left swipe moves something.
    static std::vector<double> sparse() { return {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
};

struct Board3 {
    using Control = game3_control;
    using Panel = game3_draw;
    using Undo = game3_button_last;
    using Home = game3_button;
    using Slide = game3_image_square;
    using Spawner = game3_control_square;
    static constexpr int kSide = 3;
    static constexpr const char* kScreen = "rm_game_3";
    static std::vector<double> full() { return {8, 8, 64, 128, 256, 512, 2, 4, 2}; }
    static std::vector<double> sparse() { return {2, 2, 0, 0, 0, 0, 0, 0, 0}; }
};

inline const char* order_name(bool reverse) { return reverse ? "reverse update order" : "creation update order"; }

template <class B>
typename B::Control& board(Game& g) {
    return *g.rt().first<typename B::Control>();
}

// Values by cell index, 0 for an empty cell. The score is set too.
template <class B>
void set_board(Game& g, const std::vector<double>& values, double score = 0) {
    auto& c = board<B>(g);
    for (std::size_t i = 0; i < values.size(); ++i) {
        c.cells[i]->x2 = values[i] != 0 ? 1 : 0;
        c.cells[i]->nmb = values[i] != 0 ? values[i] : 2;
    }
    g.rt().g.nmb = score;
}

// Every cell's (x2, nmb), stale values of empty cells included.
using Cells = std::vector<std::pair<double, double>>;
template <class B>
Cells cells(Game& g) {
    Cells out;
    for (auto* c : board<B>(g).cells) out.emplace_back(c->x2, c->nmb);
    return out;
}

// Opens a board and puts the given tiles on it, in the given update order.
template <class B>
void open_board(Game& g, bool reverse, const std::vector<double>& values, double score = 0) {
    g.rt().set_reverse_updates(reverse);
    g.open(B::kScreen);
    set_board<B>(g, values, score);
}

inline bool played(const FrameOutput& f, const std::string& sound) {
    return std::any_of(f.sounds.begin(), f.sounds.end(),
                       [&](const SoundCommand& s) { return s.kind == SoundCommand::Kind::Play && s.name == sound; });
}

// A swipe of 200 units from the board's centre (1 right, 2 left, 3 up, 4
// down), then frames until the move is over: no slide left and the spawner
// idle.
template <class B>
void swipe(Game& g, int direction) {
    const auto& geo = board<B>(g).geometry();
    const double x = geo.centre_x(), y = geo.centre_y();
    const double dx = direction == 1 ? 200 : direction == 2 ? -200 : 0;
    const double dy = direction == 4 ? 200 : direction == 3 ? -200 : 0;
    g.swipe(x, y, x + dx, y + dy);
    g.sim.step();  // the release
    g.sim.step();  // the resolution
    for (int i = 0; i < 20 && (g.rt().exists<typename B::Slide>() || g.rt().first<typename B::Spawner>()->x1 != 0); ++i)
        g.sim.step();
    g.sim.run(2);
}

// A press on (x, y) in the next frame and its release in the frame after;
// returns whether the press frame played the button sound.
inline bool tap(Game& g, double x, double y) {
    g.sim.press(x, y);
    const bool sound = played(g.sim.step(), "snd_skr1");
    g.sim.release(x, y);
    g.sim.step();
    return sound;
}

inline constexpr double kUndoX = 570, kUndoY = 160;
inline constexpr double kHomeX = 300, kHomeY = 160;  // on spr_bg11, whose origin is its right edge

// An undo tap, then frames past its cooldown.
inline bool tap_undo(Game& g) {
    const bool sound = tap(g, kUndoX, kUndoY);
    g.sim.run(16);
    return sound;
}

}  // namespace tf::test
