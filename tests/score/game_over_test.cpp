#include <gtest/gtest.h>

#include "game/colours.hpp"
#include "game/globals.hpp"
#include "score/rules.hpp"
#include "tests/support/boards.hpp"
#include "ui/fade.hpp"
#include "menu/menu.hpp"
#include "menu/start.hpp"

namespace tf::test {
namespace {

template <class B>
class GameOver : public ::testing::Test {};
using Boards = ::testing::Types<Board4, Board3>;
TYPED_TEST_SUITE(GameOver, Boards);

// Every cell a different power of two: a full board with no move left.
template <class B>
std::vector<double> distinct() {
    std::vector<double> v;
    for (int i = 0; i < B::kSide * B::kSide; ++i) v.push_back(2 << i);
    return v;
}

template <class B>
bool ends(const std::vector<double>& values) {
    Game g;
    open_board<B>(g, false, values);
    g.sim.run(2);
    return g.rt().exists<game4_ui>();
}

// Exactly the orthogonal neighbours count: each of them, made equal, keeps
// the board going; equal cells that are not neighbours (across a row end, on
// a diagonal) do not; an empty cell does.
TYPED_TEST(GameOver, EndOfBoardTestComparesOrthogonalNeighboursOnly) {
    using B = TypeParam;
    const int side = B::kSide, n = side * side;
    ASSERT_TRUE(ends<B>(distinct<B>()));
    int neighbour_pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const bool neighbours = (j == i + 1 && j % side != 0) || j == i + side;
            neighbour_pairs += neighbours;
            auto values = distinct<B>();
            values[j] = values[i];
            SCOPED_TRACE("cells " + std::to_string(i) + " and " + std::to_string(j));
            EXPECT_EQ(ends<B>(values), !neighbours);
        }
    EXPECT_EQ(neighbour_pairs, side == 4 ? 24 : 12);
    auto values = distinct<B>();
    values[n / 2] = 0;
    EXPECT_FALSE(ends<B>(values));
}

// Walls (blocked cells of a custom board, frozen tiles of the Ice level)
// never merge, so an equal pair that includes one is no move: a full board
// whose only equal neighbours are such pairs has ended. Cells 0 and 1 are
// neighbours; every other cell holds a value of its own.
TEST(GameOverWalls, EqualPairsWithAWallAreNoMove) {
    struct Case {
        const char* name;
        std::string level;  // "play" of type.ini
        double black0, black1;
        double v0, v1;
        bool ends;
    };
    const Case cases[] = {
        {"two blocked cells side by side", "0", 1, 1, -2, -2, true},
        {"a frozen tile beside an equal tile", "1", 2, 0, 2, 2, true},
        {"an equal tile beside a frozen one", "1", 0, 2, 2, 2, true},
        {"two equal frozen tiles", "1", 2, 2, 2, 2, true},
        {"an equal pair, neither frozen", "1", 0, 0, 2, 2, false},
        {"a frozen tile beside a different one", "1", 2, 0, 2, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + c.level + "\n");
        g.open(kBoard4Screen);
        auto values = distinct<Board4>();
        values[0] = c.v0;
        values[1] = c.v1;
        set_board<Board4>(g, values);
        auto& cells = board<Board4>(g).cells;
        cells[0]->wall = c.black0;
        cells[1]->wall = c.black1;
        ASSERT_EQ(g.rt().exists<control_play>(), c.level != "0");
        g.sim.run(2);
        EXPECT_EQ(g.rt().exists<game4_ui>(), c.ends);
    }
}

// Fade in, slide down, and on the 600th update the coins and a fresh 4x4
// board, from either board.
TYPED_TEST(GameOver, PanelTimingThenCoinsAndAFresh4x4Board) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.dir.write("top.ini", "[gold]\none=5\n");
        open_board<B>(g, reverse, distinct<B>(), 2499);
        g.sim.step();
        game4_ui* ui = g.rt().first<game4_ui>();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(globals(g.rt()).move_phase, 12);
        EXPECT_EQ(g.rt().first<typename B::Panel>()->end_latch, 2);
        EXPECT_EQ(ui->x, 320);
        EXPECT_EQ(ui->y, 500);
        EXPECT_EQ(ui->layer(), Layer::Overlays);
        EXPECT_EQ(ui->coins, 5);
        for (int k = 1; k < 600; ++k) {
            const FrameOutput& f = g.sim.step();
            ASSERT_EQ(g.rt().first<game4_ui>(), ui);
            ASSERT_EQ(ui->timer, k);
            if (k == 1 || k == 59 || k == 60 || k == 100 || k == 599) {
                SCOPED_TRACE("update " + std::to_string(k));
                EXPECT_NEAR(ui->alpha, 0.01 * k, 1e-9);
                EXPECT_EQ(ui->y, std::min(500.0 + 4 * k, 740.0));
                const DrawSprite drawn{"spr_game4_ui", 0, 320, ui->y, 1, 1, 0, kWhite, std::min(ui->alpha, 1.0)};
                EXPECT_NE(std::find(f.draws.begin(), f.draws.end(), DrawCommand(drawn)), f.draws.end());
            }
        }
        const std::string best = "[top]\n" + std::string(B::kSide == 4 ? "one" : "3X3") + "=2499\n";
        EXPECT_EQ(g.dir.read("top.ini"), "[gold]\none=5\n" + best);
        g.sim.step();
        EXPECT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_FALSE(g.rt().exists<game4_ui>());
        EXPECT_EQ(globals(g.rt()).score, 0);
        EXPECT_EQ(g.rt().first<draw>()->end_latch, 0);
        EXPECT_EQ(g.dir.read("top.ini"), "[gold]\none=6\n" + best);
        EXPECT_EQ(g.rt().first<draw>()->coins, 6) << "the new board shows the rewarded count";
        EXPECT_EQ(g.rt().first<button>()->coins, 6);
    }
}

// Coins for a score: the quotient by 5000, halves rounding up; the panel adds
// one more. A stored count that is missing or negative counts as 0.
TEST(CoinRewards, PanelAndHomeRewardsByScore) {
    struct Case {
        double score;
        const char* stored;
        double panel_count, home_count;
    } cases[] = {
        {0, "", 1, 0},
        {2499, "[gold]\none=7\n", 8, 7},
        {2500, "[gold]\none=7\n", 9, 8},
        {7499, "[gold]\none=7\n", 9, 8},
        {7500, "[gold]\none=7\n", 10, 9},
        {12500, "[gold]\none=-4\n", 4, 3},
        {1234567, "[gold]\none=1\n", 249, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + ", stored '" + c.stored + "'");
        // The best score is stored too, after the coins when they were there first.
        const std::string best = c.score > 0 ? "[top]\none=" + value_text(c.score) + "\n" : "";
        auto count = [&](double n) { return "[gold]\none=" + value_text(n) + "\n" + best; };
        {
            Game g;
            g.dir.write("top.ini", c.stored);
            open_board<Board4>(g, false, distinct<Board4>());
            g.sim.step();
            globals(g.rt()).score = c.score;
            g.sim.run(599);
            ASSERT_TRUE(g.rt().exists<game4_ui>());
            g.sim.step();
            ASSERT_FALSE(g.rt().exists<game4_ui>());
            EXPECT_EQ(g.dir.read("top.ini"), count(c.panel_count));
        }
        {
            Game g;
            g.dir.write("top.ini", c.stored);
            g.open(kBoard4Screen);
            globals(g.rt()).score = c.score;
            EXPECT_TRUE(tap_clicks(g, kHomeX, kHomeY));
            EXPECT_EQ(g.dir.read("top.ini"), count(c.home_count));
        }
    }
}

// The undo tap closes the panel with no coins; with the board still ended
// the test opens a new panel from its start at once.
TYPED_TEST(GameOver, UndoClosesThePanelAndAStillEndedBoardReopensIt) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, distinct<B>(), 30000);
        g.sim.run(50);
        game4_ui* old = g.rt().first<game4_ui>();
        ASSERT_NE(old, nullptr);
        const auto old_serial = old->serial();
        g.sim.press(kUndoX, kUndoY);
        ASSERT_TRUE(played(g.sim.step(), "snd_skr1"));
        g.sim.release(kUndoX, kUndoY);
        const game4_ui* fresh = nullptr;
        for (int k = 0; k < 3 && !fresh; ++k) {
            if (game4_ui* ui = g.rt().first<game4_ui>(); ui && ui->serial() != old_serial) fresh = ui;
            else g.sim.step();
        }
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->timer, 0);
        EXPECT_EQ(fresh->alpha, 0);
        EXPECT_EQ(fresh->y, 500);
        EXPECT_EQ(g.rt().find<game4_ui>().size(), 1u);
        EXPECT_EQ(g.dir.read("top.ini").find("gold"), std::string::npos);
    }
}

// One tap: the sound, the reward, the fade to the menu; every later tap is
// ignored. The tap is taken during a slide too.
TYPED_TEST(GameOver, HomeButtonRewardsOnceAndFadesToTheMenu) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.dir.write("top.ini", "[gold]\none=3\n");
        open_board<B>(g, reverse, B::sparse(), 10000);
        auto& c = board<B>(g);
        g.swipe(c.geometry().centre_x(), c.geometry().centre_y(), c.geometry().centre_x() + 200,
                c.geometry().centre_y());
        g.sim.run(2);
        ASSERT_TRUE(g.rt().template exists<typename B::Slide>());
        EXPECT_EQ(g.rt().first<typename B::Home>()->coins, 3);
        EXPECT_TRUE(tap_clicks(g, kHomeX, kHomeY));
        EXPECT_EQ(g.rt().first<typename B::Home>()->used, 1);
        game4_room* fade = g.rt().first<game4_room>();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->x, 320);
        EXPECT_EQ(fade->y, 600);
        EXPECT_EQ(fade->layer(), Layer::Fades);
        const std::string rewarded = "[gold]\none=5\n[top]\n" + std::string(B::kSide == 4 ? "one" : "3X3") + "=10004\n";
        EXPECT_EQ(g.dir.read("top.ini"), rewarded);
        g.sim.run(20);
        EXPECT_FALSE(tap_clicks(g, kHomeX, kHomeY));
        EXPECT_EQ(g.rt().find<game4_room>().size(), 1u);
        EXPECT_EQ(g.dir.read("top.ini"), rewarded);
        while (fade->timer < 46) g.sim.step();
        EXPECT_EQ(g.rt().screen(), B::kScreen);
        g.sim.step();  // the fade's 47th update
        EXPECT_EQ(g.rt().screen(), "rm_game");
    }
}

// The home button's images in their order, with the pressed frames once it
// has been tapped.
TYPED_TEST(GameOver, HomeButtonDrawing) {
    using B = TypeParam;
    Game g;
    g.open(B::kScreen);
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame ? "after the tap" : "before the tap");
        if (frame) g.sim.press(kHomeX, kHomeY);
        const FrameOutput& f = g.sim.step();
        std::vector<DrawSprite> got;
        for (const auto& d : f.draws) {
            const auto* s = std::get_if<DrawSprite>(&d);
            if (s && (got.size() > 0 || (s->sprite == "spr_bg22" && s->x == 305)) && got.size() < 5) got.push_back(*s);
        }
        const std::vector<DrawSprite> want = {
            {"spr_bg22", 0, 305, 30, 1, 1, 0, kWhite, 0.5},     {"spr_bg23", frame, 300, 30, 1, 1, 0, kWhite, 1},
            {"spr_bg12", 0, 360, 170, 1, 1, 0, kWhite, 0.5},    {"spr_bg11", frame, 350, 160, 1, 1, 0, kWhite, 1},
            {"spr_bg19", 0, 350, 160, 1, 1, 0, kTeal, 0.4},
        };
        EXPECT_EQ(got, want);
    }
}

// The home reward and the panel's reward both reach the file, whichever is
// written first.
TYPED_TEST(GameOver, HomeTapWhileThePanelRunsOutKeepsBothRewards) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.dir.write("top.ini", "[gold]\none=10\n");
        open_board<B>(g, reverse, distinct<B>());
        g.sim.step();
        globals(g.rt()).score = 7500;  // home 2, panel 3
        ASSERT_TRUE(g.rt().exists<game4_ui>());
        while (g.rt().first<game4_ui>()->timer < 580) g.sim.step();
        EXPECT_TRUE(tap_clicks(g, kHomeX, kHomeY));
        const std::string best = "[top]\n" + std::string(B::kSide == 4 ? "one" : "3X3") + "=7500\n";
        EXPECT_EQ(g.dir.read("top.ini"), "[gold]\none=12\n" + best);
        while (g.rt().exists<game4_ui>()) g.sim.step();
        EXPECT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_FALSE(g.rt().exists<game4_room>()) << "the new board, not the menu";
        EXPECT_EQ(g.dir.read("top.ini"), "[gold]\none=15\n" + best);
    }
}

}  // namespace
}  // namespace tf::test
