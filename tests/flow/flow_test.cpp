// One player's road through the whole game, from a first launch: menu, size
// panel, "4*4", a board played to its end, the fresh board that follows, home
// to the menu, and the next launch. It watches what only the screens together
// get right: the screen each step opens, the one background track of the run,
// and the best score and coins that reach "top.ini".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "board4/cell.hpp"
#include "game/globals.hpp"
#include "score/game_over.hpp"
#include "app/screens.hpp"
#include "store/settings.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {
namespace {

// Steps the game, keeping count of the background-track commands.
struct Player {
    Game& g;
    int track_plays = 0, track_stops = 0;

    void step() {
        for (const SoundCommand& s : g.sim.step().sounds) {
            if (s.name.rfind("snd_bg", 0) != 0) continue;
            (s.kind == SoundCommand::Kind::Play ? track_plays : track_stops)++;
        }
    }
    // Steps until `done` holds, at most `limit` frames; false if it never did.
    bool until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) step();
        return done();
    }
    void tap(double x, double y) {
        g.sim.press(x, y);
        step();
        g.sim.release(x, y);
        step();
    }
};

int visible_tiles(Runtime& rt) {
    int n = 0;
    for (square* c : rt.find<square>()) n += c->occupied == 1;
    return n;
}

TEST(Flow, MenuToBoardToGameOverToAFreshBoardAndHome) {
    Game g(11);
    Player p{g};
    Runtime& rt = g.rt();
    start_game(rt);

    ASSERT_TRUE(p.until([&] { return rt.screen() == "rm_game"; }, 61));
    p.until([] { return false; }, 40);  // the main buttons come to rest
    p.tap(320, 400);                    // size panel
    p.until([] { return false; }, 40);
    p.tap(320, 700);  // "4*4"
    ASSERT_TRUE(p.until([&] { return rt.screen() == "rm_game_4"; }, 60));

    // Swipe round the board until it ends; the panel does not block swipes,
    // so stop as soon as it opens.
    const double swipes[4][4] = {
        {200, 700, 450, 700}, {320, 600, 320, 850}, {450, 700, 200, 700}, {320, 850, 320, 600}};
    double final_score = -1;
    for (int i = 0; i < 3000 && final_score < 0; ++i) {
        const double* s = swipes[i % 4];
        g.swipe(s[0], s[1], s[2], s[3]);
        p.step();
        if (p.until([&] { return rt.exists<game4_ui>(); }, 14)) final_score = globals(rt).score;
    }
    ASSERT_GE(final_score, 0) << "the board never ended";
    EXPECT_EQ(globals(rt).move_phase, 12);

    // 600 updates later a fresh 4x4 board stands, coins and best stored.
    ASSERT_TRUE(p.until([&] { return !rt.exists<game4_ui>(); }, 601));
    EXPECT_EQ(rt.screen(), "rm_game_4");
    EXPECT_EQ(globals(rt).score, 0);
    EXPECT_EQ(globals(rt).move_phase, 10);
    const int tiles = visible_tiles(rt);  // the two or three starting tiles
    EXPECT_TRUE(tiles == 2 || tiles == 3) << tiles;
    const double coins = std::round(final_score / 5000) + 1;
    {
        IniFile top = open_settings(rt, "top.ini");
        EXPECT_EQ(top.read("gold", "one", -1), coins);
        EXPECT_EQ(top.read("top", "one", -1), final_score);
    }

    // Home from the fresh board: its reward for a score of 0 is nothing.
    p.step();
    p.tap(300, 160);
    ASSERT_TRUE(p.until([&] { return rt.screen() == "rm_game"; }, 60));
    {
        IniFile top = open_settings(rt, "top.ini");
        EXPECT_EQ(top.read("gold", "one", -1), coins);
    }
    EXPECT_EQ(p.track_plays, 1) << "the track starts once per run";
    EXPECT_EQ(p.track_stops, 0);

    // The next launch opens the board last chosen from the menu and starts
    // the track again, once.
    Headless next({.seed = 12, .settings_dir = g.dir.path(), .asset_dir = {}, .settings_written = {}});
    start_game(next.runtime());
    int next_plays = 0;
    for (int i = 0; i < 80; ++i)
        for (const SoundCommand& s : next.step().sounds)
            next_plays += s.kind == SoundCommand::Kind::Play && s.name.rfind("snd_bg", 0) == 0;
    EXPECT_EQ(next.runtime().screen(), "rm_game_4");
    EXPECT_EQ(next_plays, 1);
}

}  // namespace
}  // namespace tf::test
