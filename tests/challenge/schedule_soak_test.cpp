// Long random games on every challenge level, some of them started through
// the challenge picker, with the controller's schedule and effects checked
// after every frame.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "menu/menu.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {
namespace {

struct Seen {
    int renewals = 0;
    int effects = 0;
    std::set<double> levels;
};

// The invariants of a running challenge board, from its level's row.
void check_board(Runtime& rt, const control_play& p, const control& board, bool renewed) {
    const double level = globals(rt).challenge_level;
    const Level* row = find_level(level);
    ASSERT_NE(row, nullptr) << level;
    ASSERT_TRUE(p.renewal_due == 0 || p.renewal_due == 1);
    ASSERT_TRUE(p.effect_due == 0 || p.effect_due == 1);
    ASSERT_GE(p.period, row->period_min);
    ASSERT_LE(p.period, row->period_max);
    ASSERT_LE(p.moves, p.period);
    // Markings: exactly the slot cells, with the level's value.
    std::set<int> slots;
    if (row->markings == Markings::Pair) {
        ASSERT_NE(p.slot1, p.slot2);
        slots = {slot_cell(p.slot1), slot_cell(p.slot2)};
    } else if (row->markings == Markings::Triple) {
        for (double s : {p.slot1, p.slot2, p.slot3})
            if (slot_cell(s) >= 0) slots.insert(slot_cell(s));
        ASSERT_GE(slot_cell(p.slot1), 0);
        if (slot_cell(p.slot3) >= 0) { ASSERT_GE(slot_cell(p.slot2), 0); }
        if (renewed) { ASSERT_EQ(slots.size(), static_cast<std::size_t>(p.markings_drawn)); }
    }
    int frozen = 0;
    for (int i = 0; i < 16; ++i) {
        const square& c = *board.cells[i];
        ASSERT_EQ(c.marking, slots.count(i) ? row->marking : 0) << "cell " << i;
        if (row->renewal == freeze && c.wall == 2) {
            ++frozen;
            ASSERT_EQ(c.occupied, 1) << "an empty cell frozen: " << i;
        } else {
            ASSERT_EQ(c.wall, 0) << "cell " << i;
        }
    }
    ASSERT_LE(frozen, 2);
    // One animation at a time, of the level's own kind.
    ASSERT_TRUE(p.animation == 0 || p.animation == row->animation.code) << p.animation;
    if (p.animation == 0) { ASSERT_EQ(p.timer, 0); }
    const EffectAnimation* a = effect_animation(row->animation.code);
    ASSERT_LE(p.timer, a->end);
}

void play_randomly(Game& g, std::uint64_t seed, int frames, Seen& seen) {
    std::mt19937_64 input(seed * 104729);
    std::uniform_real_distribution<double> px(0, 640), py(0, 1136), board_y(450, 1000);
    bool down = false;
    double last_score = 0;
    double last_x3 = 0;
    std::uint64_t last_play = 0;  // serial of the controller last seen; 0 none
    for (int f = 1; f <= frames; ++f) {
        Runtime& rt = g.rt();
        // Mostly swipes over the board, now and then a tap anywhere.
        const auto roll = input() % 100;
        if (!down && roll < 14) {
            if (roll < 13) g.sim.press(px(input), board_y(input));
            else g.sim.press(px(input), py(input));
            down = true;
        } else if (down && roll < 45) {
            g.sim.release(px(input), board_y(input));
            down = false;
        }
        g.sim.step();
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " frame " << f);
        control_play* p = rt.first<control_play>();
        control* board = rt.first<control>();
        if (!p || !board || rt.screen() != "rm_game_4") {
            last_play = 0;
            continue;
        }
        if (p->serial() != last_play) {  // a new board
            last_play = p->serial();
            last_score = globals(rt).score;
            last_x3 = p->moves;
            seen.levels.insert(globals(rt).challenge_level);
        }
        const bool renewed = p->moves < last_x3;
        seen.renewals += renewed;
        seen.effects += p->timer == 1;
        check_board(rt, *p, *board, renewed);
        if (::testing::Test::HasFatalFailure()) return;
        // The score moves only with a move's merges, which always slide.
        if (globals(rt).score != last_score) { ASSERT_TRUE(rt.exists<image_square>()) << "an effect changed the score"; }
        last_score = globals(rt).score;
        last_x3 = p->moves;
    }
}

TEST(ChallengeSoak, EveryLevelKeepsItsScheduleOverLongRandomGames) {
    for (int level = 1; level <= static_cast<int>(levels().size()); ++level) {
        for (std::uint64_t seed : {1u, 2u}) {
            SCOPED_TRACE(::testing::Message() << "level " << level);
            Game g(seed * 31 + level);
            g.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(level) + "\n");
            g.open(kBoard4Screen);
            Seen seen;
            play_randomly(g, seed, 10000, seen);
            if (HasFatalFailure()) return;
            // A tap on the home button now and then leads to the menu and
            // maybe to another level; the first board is this one.
            EXPECT_EQ(seen.levels.count(level), 1u);
            EXPECT_GT(seen.renewals, 5);
            EXPECT_GT(seen.effects, find_level(level)->after_move ? 40 : 5);
        }
    }
}

// From the menu through the challenge panel: the tapped button's level is
// the one that plays, code 5 playing the level it drew.
TEST(ChallengeSoak, ThePickerStartsTheLevelItShows) {
    std::set<double> levels;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Game g(seed);
        g.open(kMenuScreen);
        g.sim.run(32);
        for (game_button* b : g.rt().find<game_button>())
            if (b->code == 2) tap(g, b);
        g.sim.run(34);
        auto buttons = g.rt().find<game_button4>();
        ASSERT_EQ(buttons.size(), ::tf::levels().size() + 1);
        game_button4* chosen = buttons[seed % buttons.size()];
        const double want = chosen->level();
        tap(g, chosen);
        g.sim.run(50);
        ASSERT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(globals(g.rt()).challenge_level, want);
        levels.insert(want);
        Seen seen;
        play_randomly(g, seed, 3000, seen);
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(levels.size(), std::min<std::size_t>(5, ::tf::levels().size()));
}

}  // namespace
}  // namespace tf::test
