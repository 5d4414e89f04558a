#include <gtest/gtest.h>

#include "game/colours.hpp"
#include "game/globals.hpp"
#include "score/rules.hpp"
#include "tests/support/boards.hpp"

namespace tf::test {
namespace {

template <class B>
class Undo : public ::testing::Test {};
using Boards = ::testing::Types<Board4, Board3>;
TYPED_TEST_SUITE(Undo, Boards);

template <class B>
typename B::Undo& undo(Game& g) {
    return *g.rt().first<typename B::Undo>();
}

TYPED_TEST(Undo, BeforeTheFirstSwipeATapRestoresNothing) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, B::sparse());
        const Cells before = cells<B>(g);
        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), before);
        EXPECT_EQ(globals(g.rt()).score, 0);
        EXPECT_EQ(undo<B>(g).undo_state, -1);
    }
}

// One swipe back, a second tap gives nothing, and after two changing swipes
// only the second is taken back. The score and the cells return; no tile is
// placed; the stored best score stays.
TYPED_TEST(Undo, ATapTakesBackTheLastChangingSwipeOnly) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, B::sparse());
        const Cells start = cells<B>(g);

        swipe<B>(g, 1);
        ASSERT_NE(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 4);
        EXPECT_EQ(undo<B>(g).undo_state, 1.5);
        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 0);
        EXPECT_EQ(undo<B>(g).undo_state, 0.5);
        EXPECT_TRUE(tap_undo(g));  // nothing left to take back
        EXPECT_EQ(cells<B>(g), start);

        swipe<B>(g, 1);
        const Cells first = cells<B>(g);
        const double first_score = globals(g.rt()).score;
        swipe<B>(g, 2);  // the 4 stands at the right end of row 0, so this moves it
        ASSERT_NE(cells<B>(g), first);
        const double best = globals(g.rt()).score;
        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), first);
        EXPECT_EQ(globals(g.rt()).score, first_score);
        g.sim.run(20);
        EXPECT_EQ(cells<B>(g), first) << "a restore places no tile";
        EXPECT_FALSE(g.rt().template exists<typename B::Slide>());
        EXPECT_EQ(g.rt().first<typename B::Panel>()->best, best);
        EXPECT_EQ(g.dir.read("top.ini"),
                  "[top]\n" + std::string(B::kSide == 4 ? "one" : "3X3") + "=" + value_text(best) + "\n");
    }
}

// The full board ends after its one changing swipe; swipes that change
// nothing keep the undo target, and the tap closes the game-over panel
// without coins.
TYPED_TEST(Undo, UnchangedSwipesKeepTheTargetAndTheTapClosesTheGameOverPanel) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, B::full(), 100);
        const Cells start = cells<B>(g);

        swipe<B>(g, 1);
        ASSERT_TRUE(g.rt().exists<game4_ui>());
        EXPECT_EQ(g.rt().first<typename B::Panel>()->end_latch, 2);
        const Cells ended = cells<B>(g);
        for (int direction : {2, 1, 3, 4}) {
            SCOPED_TRACE("unchanged swipe " + std::to_string(direction));
            swipe<B>(g, direction);
            EXPECT_EQ(cells<B>(g), ended);
            EXPECT_EQ(undo<B>(g).undo_state, 1.5);
        }

        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 100);
        EXPECT_FALSE(g.rt().exists<game4_ui>());
        EXPECT_EQ(g.rt().first<typename B::Panel>()->end_latch, 0);
        EXPECT_EQ(g.dir.read("top.ini").find("gold"), std::string::npos) << g.dir.read("top.ini");
        g.sim.run(20);
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_FALSE(g.rt().exists<game4_ui>());
    }
}

// A swipe that changes nothing before any swipe has changed the board has no
// previous snapshot to fall back to: the tap then restores nothing (it never
// empties the board). After a tap, an unchanged swipe makes the current board
// the target, so the next tap changes nothing visible.
TYPED_TEST(Undo, UnchangedSwipesAroundATapNeverLoseTheBoard) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, B::full(), 100);
        const Cells start = cells<B>(g);

        swipe<B>(g, 3);
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(undo<B>(g).undo_state, -1);
        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 100);

        swipe<B>(g, 1);
        ASSERT_NE(cells<B>(g), start);
        EXPECT_TRUE(tap_undo(g));
        ASSERT_EQ(cells<B>(g), start);
        swipe<B>(g, 4);
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(undo<B>(g).undo_state, 2) << "the board equals the reverted target";
        EXPECT_TRUE(tap_undo(g));
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 100);
    }
}

// Taps while a slide runs are ignored entirely. A tap after the last slide but
// before the spawner has placed the move's tile takes the whole move back: the
// spawn of that move never lands on the restored board.
TYPED_TEST(Undo, TapsDuringAMoveAndBeforeItsSpawn) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        open_board<B>(g, reverse, B::sparse());
        const Cells start = cells<B>(g);
        auto& c = board<B>(g);
        g.swipe(c.geometry().centre_x(), c.geometry().centre_y(), c.geometry().centre_x() + 200,
                c.geometry().centre_y());
        g.sim.run(2);
        ASSERT_TRUE(g.rt().template exists<typename B::Slide>());
        EXPECT_FALSE(tap_clicks(g, kUndoX, kUndoY));
        EXPECT_EQ(undo<B>(g).pressed, 0);
        while (g.rt().template exists<typename B::Slide>()) g.sim.step();
        // In creation order the spawner has not acted yet; in reverse order it
        // acted right after the last slide.
        EXPECT_EQ(g.rt().first<typename B::Spawner>()->spawn_due, reverse ? 0 : 1);
        EXPECT_TRUE(tap_clicks(g, kUndoX, kUndoY));
        EXPECT_EQ(cells<B>(g), start);
        g.sim.run(20);
        EXPECT_EQ(cells<B>(g), start);
        EXPECT_EQ(globals(g.rt()).score, 0);
        EXPECT_EQ(g.rt().first<typename B::Spawner>()->spawn_due, 0);
    }
}

// The pressed face shows on the tap's update and the 14 after it; taps come
// back on the 16th update after the tap, and the cooldown that tap starts is
// as long as the first.
TYPED_TEST(Undo, CooldownAndFace) {
    using B = TypeParam;
    for (int later : {15, 16}) {
        SCOPED_TRACE("next press " + std::to_string(later) + " updates after a tap");
        Game g;
        open_board<B>(g, false, B::sparse());
        auto face = [&](const FrameOutput& f) {
            for (const auto& d : f.draws)
                if (auto* s = std::get_if<DrawSprite>(&d); s && s->sprite == "spr_bg13") return s->frame;
            return -1;
        };
        g.sim.press(kUndoX, kUndoY);
        const FrameOutput* f = &g.sim.step();
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("tap " + std::to_string(round));
            ASSERT_TRUE(played(*f, "snd_skr1"));
            EXPECT_EQ(face(*f), 1);
            g.sim.release(kUndoX, kUndoY);
            for (int k = 1; k < later; ++k) {
                const FrameOutput& o = g.sim.step();
                EXPECT_EQ(face(o), k <= 14 ? 1 : 0) << "update " << k << " after the tap";
            }
            g.sim.press(kUndoX, kUndoY);
            f = &g.sim.step();
            if (later == 15) {
                EXPECT_FALSE(played(*f, "snd_skr1"));
                EXPECT_EQ(face(*f), 0);
                break;
            }
        }
    }
}

TEST(UndoChallenge, EveryTapIsIgnoredOnAChallengeBoard) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.dir.write("type.ini", "[type]\ntype=2\nplay=1\n");
        open_board<Board4>(g, reverse, Board4::full());
        ASSERT_TRUE(g.rt().exists<control_play>());
        swipe<Board4>(g, 1);
        const Cells moved = cells<Board4>(g);
        ASSERT_TRUE(g.rt().exists<game4_ui>());
        EXPECT_FALSE(tap_undo(g));
        EXPECT_EQ(cells<Board4>(g), moved);
        EXPECT_EQ(undo<Board4>(g).pressed, 0);
        EXPECT_TRUE(g.rt().exists<game4_ui>());
    }
}

TEST(UndoDrawing, ShowsTheOtherSymbolWhileAChallengeRuns) {
    for (double play : {0.0, 2.0}) {
        SCOPED_TRACE("play " + std::to_string(play));
        Game g;
        g.dir.write("type.ini", "[type]\nplay=" + std::to_string(static_cast<int>(play)) + "\n");
        g.open(kBoard4Screen);
        const FrameOutput& f = g.sim.step();
        std::vector<DrawSprite> got;
        bool in_button = false;
        for (const auto& d : f.draws) {
            const auto* s = std::get_if<DrawSprite>(&d);
            if (s && s->sprite == "spr_bg22" && s->x == 575) in_button = true;
            if (in_button && s && got.size() < 5) got.push_back(*s);
        }
        const char* symbol = play == 0 ? "spr_bg15" : "spr_bg24";
        const std::vector<DrawSprite> want = {
            {"spr_bg22", 0, 575, 30, 1, 1, 0, kWhite, 0.5}, {"spr_bg23", 0, 570, 30, 1, 1, 0, kWhite, 1},
            {"spr_bg14", 0, 580, 170, 1, 1, 0, kWhite, 0.5}, {"spr_bg13", 0, 570, 160, 1, 1, 0, kWhite, 1},
            {symbol, 0, 570, 160, 1, 1, 0, kTeal, 0.5},
        };
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace tf::test
