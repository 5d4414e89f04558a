// Helpers shared by the tests of both boards: one traits struct per board,
// so that a typed test runs the same scenario on the 4x4 and the 3x3 board;
// setting a board's cells, swipes that run until the move is over, and taps
// on the board's buttons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "board/spawner.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "score/game_over.hpp"
#include "score/home.hpp"
#include "score/panel.hpp"
#include "score/undo.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {

// The kinds come from the board's own traits; the numbers are written out
// here, so that a test checks them rather than repeats them.
struct Board4 {
    using Control = control;
    using Cell = board4_traits::cell;
    using Slide = board4_traits::slide;
    using Spawner = board4_traits::spawner;
    using Undo = button_last;
    using Panel = draw;
    using Home = button;
    static constexpr int kSide = 4;
    static constexpr int kCells = 16;
    static constexpr const char* kScreen = kBoard4Screen;
    static constexpr double kCentreX = 307.5, kCentreY = 727.5;  // between the corner cells
    // Cell centres: (105 + 135 column, 525 + 135 row).
    static double cell_x(int i) { return 105 + 135 * (i % 4); }
    static double cell_y(int i) { return 525 + 135 * (i / 4); }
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
    using Cell = board3_traits::cell;
    using Slide = board3_traits::slide;
    using Spawner = board3_traits::spawner;
    using Undo = game3_button_last;
    using Panel = game3_draw;
    using Home = game3_button;
    static constexpr int kSide = 3;
    static constexpr int kCells = 9;
    static constexpr const char* kScreen = kBoard3Screen;
    static constexpr double kCentreX = 310, kCentreY = 730;
    static double cell_x(int i) { return 137.5 + 172.5 * (i % 3); }
    static double cell_y(int i) { return 557.5 + 172.5 * (i / 3); }
    static std::vector<double> full() { return {8, 8, 64, 128, 256, 512, 2, 4, 2}; }
    static std::vector<double> sparse() { return {2, 2, 0, 0, 0, 0, 0, 0, 0}; }
};

inline const char* order_name(bool reverse) { return reverse ? "reverse update order" : "creation update order"; }

template <class B>
typename B::Control& board(Game& g) {
    return *g.rt().template first<typename B::Control>();
}

// Opens the board and empties every cell, so a test can place its own tiles.
template <class B>
typename B::Control& open_empty(Game& g) {
    g.open(B::kScreen);
    auto* c = g.rt().template first<typename B::Control>();
    EXPECT_NE(c, nullptr);
    for (auto* cell : c->cells) {
        cell->occupied = 0;
        cell->value = 0;
    }
    return *c;
}

// A tile shown in cell i.
template <class C>
void put(C& ctl, int i, double value) {
    ctl.cells[i]->occupied = 1;
    ctl.cells[i]->value = value;
}

inline int occupied(const auto& ctl) {
    int n = 0;
    for (const auto* c : ctl.cells) n += c->occupied == 1;
    return n;
}

// Values by cell index, 0 for an empty cell. The score is set too.
template <class B>
void set_board(Game& g, const std::vector<double>& values, double score = 0) {
    auto& c = board<B>(g);
    for (std::size_t i = 0; i < values.size(); ++i) {
        c.cells[i]->occupied = values[i] != 0 ? 1 : 0;
        c.cells[i]->value = values[i] != 0 ? values[i] : 2;
    }
    globals(g.rt()).score = score;
}

// Every cell's (occupied, value), stale values of empty cells included.
using Cells = std::vector<std::pair<double, double>>;
template <class B>
Cells cells(Game& g) {
    Cells out;
    for (auto* c : board<B>(g).cells) out.emplace_back(c->occupied, c->value);
    return out;
}

// Opens a board and puts the given tiles on it, in the given update order.
template <class B>
void open_board(Game& g, bool reverse, const std::vector<double>& values, double score = 0) {
    g.rt().set_reverse_updates(reverse);
    g.open(B::kScreen);
    set_board<B>(g, values, score);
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
    for (int i = 0; i < 20 && (g.rt().exists<typename B::Slide>() || g.rt().first<typename B::Spawner>()->spawn_due != 0); ++i)
        g.sim.step();
    g.sim.run(2);
}

// A tap on (x, y) whose release frame is run too; returns whether the press
// frame played the button sound.
inline bool tap_clicks(Game& g, double x, double y) {
    const bool sound = played(tap(g, x, y), "snd_skr1");
    g.sim.step();
    return sound;
}

inline constexpr double kUndoX = 570, kUndoY = 160;
inline constexpr double kHomeX = 300, kHomeY = 160;  // on spr_bg11, whose origin is its right edge

// An undo tap, then frames past its cooldown.
inline bool tap_undo(Game& g) {
    const bool sound = tap_clicks(g, kUndoX, kUndoY);
    g.sim.run(16);
    return sound;
}

}  // namespace tf::test
