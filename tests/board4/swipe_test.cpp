#include <gtest/gtest.h>

#include "game/globals.hpp"
#include "tests/support/boards.hpp"

namespace tf {
namespace {

template <class B>
class Swipe : public ::testing::Test {};
using Boards = ::testing::Types<test::Board4, test::Board3>;
TYPED_TEST_SUITE(Swipe, Boards);

// A swipe is resolved in the frame after its release, whichever of the
// controller and the undo button updates first; the snapshot is taken before
// any cell changes.
TYPED_TEST(Swipe, ResolvedInTheFrameAfterTheReleaseInBothUpdateOrders) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        for (bool same_frame : {false, true}) {
            SCOPED_TRACE(std::string(reverse ? "reverse" : "forward") + (same_frame ? ", one frame" : ""));
            test::Game g;
            g.rt().set_reverse_updates(reverse);
            auto& ctl = test::open_empty<B>(g);
            test::put(ctl, 0, 2);
            auto* undo = g.rt().template first<typename B::Undo>();
            ASSERT_NE(undo, nullptr);
            globals(g.rt()).move_phase = 12;
            g.sim.press(100, 700);
            if (!same_frame) {
                g.sim.step();
                EXPECT_EQ(ctl.swipe_phase, 1);
                EXPECT_EQ(globals(g.rt()).move_phase, 10);
            }
            g.sim.release(300, 710);
            const FrameOutput release = g.sim.step();
            EXPECT_EQ(globals(g.rt()).move_phase, 10);
            EXPECT_EQ(ctl.cells[0]->occupied, 1);
            EXPECT_FALSE(test::played(release, "snd_skr"));
            EXPECT_EQ(ctl.swipe_phase, reverse ? 5 : 2);
            EXPECT_EQ(undo->undo_state, reverse ? 1 : 2.5);
            EXPECT_EQ(ctl.distance_x, 200);
            EXPECT_EQ(ctl.distance_y, 10);

            const FrameOutput move = g.sim.step();
            EXPECT_TRUE(test::played(move, "snd_skr"));
            EXPECT_EQ(globals(g.rt()).move_phase, 12);
            EXPECT_EQ(ctl.swipe_phase, 0);
            EXPECT_EQ(ctl.cells[0]->occupied, 0);
            EXPECT_EQ(ctl.cells[B::kSide - 1]->value, 2);
            // Updating after the controller, the button compares in this frame.
            EXPECT_EQ(undo->undo_state, reverse ? 2.5 : 1.5);
            EXPECT_EQ(undo->snapshot_occupied[0], 1);
            EXPECT_EQ(undo->snapshot_value[0], 2);
            EXPECT_EQ(undo->snapshot_occupied[B::kSide - 1], 0);
            auto slides = g.rt().template find<typename B::Slide>();
            ASSERT_EQ(slides.size(), 1u);
            EXPECT_EQ(slides[0]->direction, 1);
        }
    }
}

TYPED_TEST(Swipe, ThresholdAndDirectionRule) {
    using B = TypeParam;
    struct Case {
        double dx, dy;
        int direction;  // 0: a tap, dropped
    } cases[] = {
        {50, 50, 0},   {-50, 0, 0},  {0, 50, 0},    {51, 0, 1},  {-51, 0, 2}, {0, -51, 3},
        {0, 51, 4},    {100, 100, 1}, {-100, 100, 2}, {100, -100, 1}, {30, -80, 3}, {-49, 60, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        test::Game g;
        auto& ctl = test::open_empty<B>(g);
        const int mid = B::kCells / 2 - (B::kSide == 4 ? 3 : 0);  // cell 5 or 4: can move every way
        test::put(ctl, mid, 2);
        auto* undo = g.rt().template first<typename B::Undo>();
        g.swipe(300, 700, 300 + c.dx, 700 + c.dy);
        bool skr = test::played(g.sim.step(), "snd_skr");
        skr |= test::played(g.sim.step(), "snd_skr");
        auto slides = g.rt().template find<typename B::Slide>();
        if (c.direction == 0) {
            EXPECT_FALSE(skr);
            EXPECT_EQ(ctl.swipe_phase, 0);
            EXPECT_EQ(undo->undo_state, -1);
            EXPECT_EQ(globals(g.rt()).move_phase, 10);
            EXPECT_TRUE(slides.empty());
        } else {
            EXPECT_TRUE(skr);
            EXPECT_EQ(globals(g.rt()).move_phase, 12);
            ASSERT_EQ(slides.size(), 1u);
            EXPECT_EQ(slides[0]->direction, c.direction);
        }
    }
}

TYPED_TEST(Swipe, PressesAreRefusedWhileASlideExists) {
    using B = TypeParam;
    test::Game g;
    auto& ctl = test::open_empty<B>(g);
    test::put(ctl, 0, 2);
    g.swipe(100, 700, 400, 700);
    g.sim.step();
    g.sim.step();  // resolved: one slide for 8 updates
    ASSERT_TRUE(g.rt().template exists<typename B::Slide>());
    g.swipe(400, 700, 400, 1000);  // refused press, then its release in phase 0
    g.sim.step();
    EXPECT_EQ(ctl.swipe_phase, 0);
    EXPECT_EQ(globals(g.rt()).move_phase, 12);
    g.sim.press(400, 700);  // pressed while sliding, released when the slide is gone
    g.sim.run(8);
    ASSERT_FALSE(g.rt().template exists<typename B::Slide>());
    g.sim.release(400, 1000);
    g.sim.step();
    g.sim.step();
    EXPECT_EQ(ctl.swipe_phase, 0);
    EXPECT_EQ(globals(g.rt()).move_phase, 12);
    EXPECT_EQ(ctl.cells[B::kSide - 1]->occupied, 1);  // nothing moved down

    g.swipe(400, 700, 400, 1000);  // the board is still: accepted
    g.sim.step();
    g.sim.step();
    EXPECT_EQ(ctl.cells[B::kSide - 1]->occupied, 0);
}

TYPED_TEST(Swipe, ASwipeThatMovesNothingStillSnapshotsAndEnds) {
    using B = TypeParam;
    test::Game g;
    auto& ctl = test::open_empty<B>(g);
    test::put(ctl, B::kSide - 1, 4);
    auto* undo = g.rt().template first<typename B::Undo>();
    globals(g.rt()).score = 36;
    g.swipe(100, 700, 400, 700);
    g.sim.step();
    EXPECT_TRUE(test::played(g.sim.step(), "snd_skr"));
    EXPECT_EQ(globals(g.rt()).move_phase, 12);
    EXPECT_EQ(undo->undo_state, -1);  // nothing changed, and there is no earlier undo to fall back to
    EXPECT_EQ(undo->snapshot_score, 36);
    EXPECT_EQ(undo->snapshot_value[B::kSide - 1], 4);
    EXPECT_FALSE(g.rt().template exists<typename B::Slide>());
    EXPECT_EQ(g.rt().template first<typename B::Spawner>()->spawn_due, 0);
    g.sim.run(20);
    EXPECT_EQ(test::occupied(ctl), 1);
    EXPECT_EQ(globals(g.rt()).move_phase, 12);  // until the next accepted press
}

// An arrow key is a swipe from the board's centre, 200 units long.
TYPED_TEST(Swipe, ArrowKeysSwipeThroughTheSameSteps) {
    using B = TypeParam;
    struct Case {
        Key key;
        int direction;
        double dx, dy;
    } cases[] = {{Key::Right, 1, 200, 0}, {Key::Left, 2, -200, 0}, {Key::Up, 3, 0, -200}, {Key::Down, 4, 0, 200}};
    for (bool reverse : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.direction) + (reverse ? " reverse" : ""));
            test::Game g;
            g.rt().set_reverse_updates(reverse);
            auto& ctl = test::open_empty<B>(g);
            test::put(ctl, B::kCells / 2 - (B::kSide == 4 ? 3 : 0), 2);
            g.sim.key(c.key);
            g.sim.step();
            EXPECT_EQ(ctl.pressed_x, B::kCentreX);
            EXPECT_EQ(ctl.pressed_y, B::kCentreY);
            EXPECT_EQ(ctl.released_x, B::kCentreX + c.dx);
            EXPECT_EQ(ctl.released_y, B::kCentreY + c.dy);
            EXPECT_EQ(globals(g.rt()).move_phase, 10);
            EXPECT_TRUE(test::played(g.sim.step(), "snd_skr"));
            auto slides = g.rt().template find<typename B::Slide>();
            ASSERT_EQ(slides.size(), 1u);
            EXPECT_EQ(slides[0]->direction, c.direction);

            g.sim.key(Key::Left);  // refused while the slide exists
            g.sim.step();
            EXPECT_EQ(ctl.swipe_phase, 0);
            EXPECT_EQ(globals(g.rt()).move_phase, 12);
        }
    }
}

TYPED_TEST(Swipe, AKeyDuringAPointerGestureIsDropped) {
    using B = TypeParam;
    test::Game g;
    auto& ctl = test::open_empty<B>(g);
    test::put(ctl, 0, 2);
    g.sim.press(100, 700);
    g.sim.step();
    g.sim.key(Key::Down);  // pointer held: the key must not release it
    g.sim.step();
    EXPECT_EQ(ctl.swipe_phase, 1);
    g.sim.key(Key::Down);  // a pointer event in the same frame wins
    g.sim.release(400, 700);
    g.sim.step();
    g.sim.step();
    auto slides = g.rt().template find<typename B::Slide>();
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0]->direction, 1);
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

// A swipe made in the very first frame that takes presses again after a move
// (an arrow key, or a press and release in one frame) is snapshotted only once
// the spawner has placed that move's tile, whichever entity updates first: the
// undo target is the board the player saw.
TYPED_TEST(Swipe, ASwipeTheMomentTheSlidesEndIsSnapshottedWithTheNewTile) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        for (bool by_key : {false, true}) {
            SCOPED_TRACE(std::string(reverse ? "reverse" : "forward") + (by_key ? ", key" : ", pointer"));
            test::Game g;
            g.rt().set_reverse_updates(reverse);
            auto& ctl = test::open_empty<B>(g);
            test::put(ctl, 0, 2);
            g.sim.key(Key::Right);
            g.sim.step();
            g.sim.step();  // resolved: one slide
            ASSERT_TRUE(g.rt().template exists<typename B::Slide>());
            while (g.rt().template exists<typename B::Slide>()) g.sim.step();
            // Offer the next swipe on every frame until the board takes it.
            int frames = 0;
            while (ctl.swipe_phase == 0 && frames < 3) {
                if (by_key) {
                    g.sim.key(Key::Down);
                } else {
                    g.sim.press(300, 600);
                    g.sim.release(300, 900);
                }
                g.sim.step();
                ++frames;
            }
            ASSERT_NE(ctl.swipe_phase, 0);
            bool skr = false;
            for (int i = 0; i < 3 && globals(g.rt()).move_phase != 12; ++i) skr |= test::played(g.sim.step(), "snd_skr");
            EXPECT_TRUE(skr);
            EXPECT_EQ(globals(g.rt()).move_phase, 12);
            auto* undo = g.rt().template first<typename B::Undo>();
            double shown = 0;
            for (double v : undo->snapshot_occupied) shown += v;
            EXPECT_EQ(shown, 2);  // the moved tile and the new one
        }
    }
}

}  // namespace
}  // namespace tf
