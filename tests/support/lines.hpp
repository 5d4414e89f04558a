// One worked line example run on either board: the move tests of both
// boards walk tables of these.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/globals.hpp"
#include "tests/support/board16.hpp"
#include "tests/support/boards.hpp"

namespace tf::test {

// One worked example of a line, listed from the farthest place to the
// destination end. Values: 0 an empty cell, kWall a blocked cell (4x4),
// kFrozen2 a frozen 2 (4x4).
inline constexpr int kFrozen2 = -2;

struct LineSlide {
    int from, to, move;  // places in the line
};

template <std::size_t N>
struct LineExample {
    std::array<int, N> before;
    std::array<int, N> after;
    std::array<int, N> shown;  // `occupied` after the move, before any slide has ended
    double score;
    std::vector<LineSlide> slides;  // in creation order
};

// Puts the example into every line of the direction (lines[d - 1][k] lists the
// cell indices of line k), resolves the move through the controller and checks
// cells, score, slide animations and the spawn request.
template <class B, std::size_t N>
void check_example(const LineExample<N>& ex, int direction, const std::array<std::array<int, N>, N>& lines,
                   const std::string& label) {
    SCOPED_TRACE(label + " direction " + std::to_string(direction));
    Game g;
    auto& ctl = open_empty<B>(g);
    for (const auto& line : lines) {
        for (std::size_t p = 0; p < N; ++p) {
            auto& c = *ctl.cells[line[p]];
            if (ex.before[p] == 0) continue;
            c.occupied = 1;
            c.value = ex.before[p] == kFrozen2 ? 2 : ex.before[p] == kWall ? -2 : ex.before[p];
            if constexpr (requires { c.wall; }) {
                if (ex.before[p] == kWall) c.wall = 1;
                if (ex.before[p] == kFrozen2) c.wall = 2;
            }
        }
    }
    globals(g.rt()).move_phase = direction;
    g.sim.step();

    EXPECT_EQ(globals(g.rt()).move_phase, 12);
    EXPECT_EQ(globals(g.rt()).score, ex.score * N);
    auto slides = g.rt().template find<typename B::Slide>();
    ASSERT_EQ(slides.size(), ex.slides.size() * N);
    for (std::size_t k = 0; k < N; ++k) {
        SCOPED_TRACE("line " + std::to_string(k));
        const auto& line = lines[k];
        for (std::size_t p = 0; p < N; ++p) {
            SCOPED_TRACE("place " + std::to_string(p));
            auto& c = *ctl.cells[line[p]];
            EXPECT_EQ(c.occupied, ex.shown[p]);
            if (ex.after[p] == kWall) {
                EXPECT_EQ(c.value, -2);
            } else if (ex.after[p] == kFrozen2) {
                EXPECT_EQ(c.value, 2);
            } else if (ex.after[p] != 0) {
                EXPECT_EQ(c.value, ex.after[p]);
            }
            if constexpr (requires { c.wall; }) {
                EXPECT_EQ(c.wall, ex.after[p] == kWall ? 1 : ex.after[p] == kFrozen2 ? 2 : 0);
            }
        }
        for (std::size_t s = 0; s < ex.slides.size(); ++s) {
            const auto* a = slides[k * ex.slides.size() + s];
            const LineSlide& want = ex.slides[s];
            SCOPED_TRACE("slide " + std::to_string(s));
            EXPECT_EQ(a->x, B::cell_x(line[want.from]));
            EXPECT_EQ(a->y, B::cell_y(line[want.from]));
            EXPECT_EQ(a->direction, direction);
            EXPECT_EQ(a->end_cell, line[want.to]);
            EXPECT_EQ(a->move, want.move);
        }
    }
    auto* spawner = g.rt().template first<typename B::Spawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->spawn_due, ex.slides.empty() ? 0 : 1);
    EXPECT_EQ(ctl.travelled1, 0);
    EXPECT_EQ(ctl.travelled2, 0);
    EXPECT_EQ(ctl.end_merges, 0);
}

}  // namespace tf::test
