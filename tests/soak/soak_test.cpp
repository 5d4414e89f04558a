// Long random play through the whole game: random presses and releases
// anywhere (swipes, taps on buttons, the menu) over thousands of frames, with
// the game's invariants checked after every frame. Under the sanitizers this
// is also the broadest memory check of the handshakes between entities.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "app/screens.hpp"
#include "board3/cell.hpp"
#include "board4/cell.hpp"
#include "challenge/play.hpp"
#include "shell/menu.hpp"
#include "shell/settings.hpp"
#include "support/fixture.hpp"

namespace tf {
namespace {

bool power_of_two(double v) {
    if (v < 2 || v != std::floor(v)) return false;
    const double l = std::log2(v);
    return l == std::floor(l);
}

// A tile value as a player can see it: a power of two, or the cap.
bool shown_value(double v) { return power_of_two(v) || v == 100000; }

template <class Cell>
void check_cells(Runtime& rt, std::uint64_t frame) {
    for (Cell* c : rt.find<Cell>()) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame << " " << c->name());
        ASSERT_TRUE(c->x2 == 0 || c->x2 == 1) << c->x2;
        bool blocked = false;
        if constexpr (requires { c->black; }) {
            ASSERT_TRUE(c->black == 0 || c->black == 1 || c->black == 2) << c->black;
            blocked = c->black == 1;
            if (blocked) {
                ASSERT_EQ(c->x2, 1);
                ASSERT_EQ(c->nmb, -2);
            }
        }
        if (c->x2 == 1 && !blocked) {
            ASSERT_TRUE(shown_value(c->nmb)) << c->nmb;
        }
        ASSERT_GE(c->index, 0);
        ASSERT_LE(c->index, 15);
    }
}

// What a run went through, beyond the moves resolved on the boards.
struct Reached {
    std::set<double> levels;  // challenge levels played
    int picker_frames = 0;    // frames with the challenge panel's buttons
};

// Counts in `moves` the moves resolved on the boards. `type_ini` is the
// settings file the run starts with ("" for none).
void soak(std::uint64_t seed, const char* first_screen, int frames, int& moves, Reached* reached = nullptr,
          const std::string& type_ini = "") {
    test::Game g(seed);
    if (!type_ini.empty()) g.dir.write("type.ini", type_ini);
    if (std::string(first_screen) == kStartScreen) start_game(g.rt());
    else g.open(first_screen);
    std::mt19937_64 input(seed * 7919);
    std::uniform_real_distribution<double> px(0, 640), py(0, 1136);
    bool down = false;
    moves = 0;
    double last_pnt = 0;
    for (int f = 1; f <= frames; ++f) {
        // Mostly long swipes over the board, sometimes taps anywhere, now and
        // then a key; presses and releases also fall into one frame.
        const auto roll = input() % 100;
        if (!down && roll < 12) {
            g.sim.press(px(input), py(input));
            down = true;
        }
        if (down && input() % 100 < 35) {
            g.sim.release(px(input), py(input));
            down = false;
        }
        if (roll == 99) g.sim.key(static_cast<Key>(input() % 4));
        g.sim.step();

        Runtime& rt = g.rt();
        const std::string& screen = rt.screen();
        if (reached) {
            if (rt.exists<control_play>()) reached->levels.insert(rt.g.play);
            if (rt.exists<game_button4>()) ++reached->picker_frames;
        }
        ASSERT_TRUE(screen == "rm_game" || screen == "rm_game_3" || screen == "rm_game_4" || screen == kStartScreen)
            << screen;
        if (screen == "rm_game_3" || screen == "rm_game_4") {
            ASSERT_TRUE(rt.g.pnt == 10 || rt.g.pnt == 12) << "frame " << f << " pnt " << rt.g.pnt;
            ASSERT_GE(rt.g.nmb, 0);
            ASSERT_EQ(rt.g.nmb, std::floor(rt.g.nmb));
            check_cells<square>(rt, rt.frame_number());
            check_cells<game3_square>(rt, rt.frame_number());
            // A challenge marks cells with its own value only, and freezes
            // only tiles, and only on level 1.
            const double level = rt.exists<control_play>() ? rt.g.play : 0;
            for (const square* c : rt.find<square>()) {
                ASSERT_TRUE(c->tp == 0 || (level >= 2 && c->tp == level - 1)) << c->name() << " tp " << c->tp;
                if (c->black == 2) {
                    ASSERT_EQ(level, 1) << c->name();
                    ASSERT_EQ(c->x2, 1) << c->name();
                }
            }
            if (::testing::Test::HasFatalFailure()) return;
            if (rt.g.pnt == 12 && last_pnt != 12) ++moves;
            last_pnt = rt.g.pnt;
        }
    }
    // Whatever was stored reads back as whole, non-negative numbers.
    IniFile top = open_settings(g.rt(), "top.ini");
    for (const char* key : {"one", "3X3"}) {
        const double best = top.read("top", key, 0);
        EXPECT_GE(best, 0);
        EXPECT_EQ(best, std::floor(best));
    }
    EXPECT_GE(top.read("gold", "one", 0), 0);
}

TEST(Soak, RandomPlayKeepsEveryInvariant) {
    struct Case {
        std::uint64_t seed;
        const char* screen;
    } cases[] = {{1, "rm_game_4"}, {2, "rm_game_3"}, {3, kStartScreen}, {4, "rm_game"}, {5, "rm_game_4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " from " << c.screen);
        int moves = 0;
        soak(c.seed, c.screen, 20000, moves);
        if (HasFatalFailure()) return;
        // A run that starts on a board must really have played it.
        if (std::string(c.screen).rfind("rm_game_", 0) == 0) {
            EXPECT_GT(moves, 50);
        }
    }
}

// Every challenge level from its own settings, and runs from the menu that
// reach the challenge panel through random taps.
TEST(Soak, ChallengeLevelsAndThePickerKeepEveryInvariant) {
    Reached reached;
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        int moves = 0;
        Reached run;
        soak(100 + level, "rm_game_4", 10000, moves, &run,
             "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(level) + "\n");
        if (HasFatalFailure()) return;
        EXPECT_GT(moves, 50);
        EXPECT_EQ(run.levels.count(level), 1u);
        reached.levels.insert(run.levels.begin(), run.levels.end());
    }
    EXPECT_EQ(reached.levels, (std::set<double>{1, 2, 3, 4, 5}));
    int picker_frames = 0;
    for (std::uint64_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(::testing::Message() << "from the menu, seed " << seed);
        int moves = 0;
        Reached run;
        soak(seed, "rm_game", 10000, moves, &run);
        if (HasFatalFailure()) return;
        picker_frames += run.picker_frames;
    }
    EXPECT_GT(picker_frames, 0) << "random taps never opened the challenge panel";
}

}  // namespace
}  // namespace tf
