/*
 * Follows a move from its resolution to the new tile. Values go into the end cells at once, slides
 * then cover the distance in eight updates and reveal those cells, and the spawner holds spawn_due
 * at 1 until no slide is left. The tests start moves by writing a direction to move_phase, or wake
 * the spawner by setting spawn_due, so they need no swipe. Slides behave alike on both boards, but
 * the 4x4 spawner may place several tiles where the 3x3 one places a single tile.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/globals.hpp"
#include "tests/support/boards.hpp"
#include "challenge/play.hpp"

namespace tf {
namespace {

template <class B>
class SlideAndSpawn : public ::testing::Test {};
using Boards = ::testing::Types<test::Board4, test::Board3>;
TYPED_TEST_SUITE(SlideAndSpawn, Boards);

// A long and a short slide of one move glide k eighths of the way per update,
// end together on their 8th update by revealing their end cells, and the
// spawner acts in its first update without a slide.
TYPED_TEST(SlideAndSpawn, SlidesGlideEightUpdatesThenTheSpawnerActs) {
    using B = TypeParam;
    const int far = B::kSide - 1;  // the long slide: from cell 0 to the end of row 0
    // Lies in the second row, clear of the long slide: 6 to 7 on the 4x4 board, 4 to 5 on the 3x3
    // one.
    const int near_start = B::kSide == 4 ? 6 : 4;  // the short slide: one cell to the right edge
    const int near_to = 2 * B::kSide - 1;
    const double pitch = B::kSide == 4 ? 135 : 172.5;
    // One scale for each of updates 1 to 7: down to 0.5 at the second, then up by 0.05 each time.
    // An eighth is not needed, as the slide is gone after that update.
    const double scales[] = {0.55, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        test::Game g;
        g.rt().set_reverse_updates(reverse);
        auto& ctl = test::open_empty<B>(g);
        test::put(ctl, 0, 2);
        test::put(ctl, near_start, 4);
        globals(g.rt()).move_phase = 1;
        g.sim.step();
        auto slides = g.rt().template find<typename B::Slide>();
        ASSERT_EQ(slides.size(), 2u);
        auto* long_slide = slides[0];
        auto* short_slide = slides[1];
        EXPECT_EQ(long_slide->move, far);
        EXPECT_EQ(long_slide->end_cell, far);
        EXPECT_EQ(short_slide->move, 1);
        EXPECT_EQ(short_slide->end_cell, near_to);
        EXPECT_EQ(ctl.cells[far]->value, 2);  // written at once, shown later
        auto* spawner = g.rt().template first<typename B::Spawner>();
        for (int k = 1; k <= 7; ++k) {
            SCOPED_TRACE(k);
            const FrameOutput& f = g.sim.step();
            // Both slides take equally long, so the longer one moves faster: on the 4x4 board it
            // is 405 * 3 / 8 = 151.875 units along after three updates, the short one 50.625.
            EXPECT_DOUBLE_EQ(long_slide->x, B::cell_x(0) + pitch * far * k / 8);
            EXPECT_DOUBLE_EQ(short_slide->x, B::cell_x(near_start) + pitch * k / 8);
            EXPECT_EQ(long_slide->y, B::cell_y(0));
            EXPECT_NEAR(long_slide->scale, scales[k - 1], 1e-9);
            EXPECT_EQ(ctl.cells[far]->occupied, 0);
            EXPECT_EQ(spawner->spawn_due, 1);
            // Without this flag a slide that is not drawn would pass, because the checks inside
            // the loop would not run.
            bool drawn = false;
            for (const auto& d : f.draws)
                if (const auto* s = std::get_if<DrawSprite>(&d); s && s->sprite == "spr_image_square" &&
                                                                 s->x == long_slide->x && s->y == long_slide->y) {
                    drawn = true;
                    EXPECT_EQ(s->frame, 0);
                    EXPECT_NEAR(s->xscale, scales[k - 1], 1e-9);
                    EXPECT_NEAR(s->yscale, scales[k - 1], 1e-9);
                    EXPECT_EQ(s->alpha, 1);
                }
            EXPECT_TRUE(drawn);
        }
        g.sim.step();  // 8th update: both reveal and go
        EXPECT_FALSE(g.rt().template exists<typename B::Slide>());
        EXPECT_EQ(ctl.cells[far]->occupied, 1);
        EXPECT_EQ(ctl.cells[near_to]->occupied, 1);
        // Updating after the slides (reverse order), the spawner acts in this same frame.
        EXPECT_EQ(test::occupied(ctl), reverse ? 3 : 2);
        // In forward order the spawner updated before the slides ended, so it needs this extra
        // frame. In reverse order it has already acted, and a count still at 3 shows that it
        // places nothing twice.
        g.sim.step();
        EXPECT_EQ(test::occupied(ctl), 3);
        EXPECT_EQ(spawner->spawn_due, 0);
    }
}

// In every direction a slide stands k eighths of the way from its start cell
// to its end cell after its k-th update.
TYPED_TEST(SlideAndSpawn, EverySlideGlidesTowardItsEndCell) {
    using B = TypeParam;
    const int last = B::kSide - 1;
    struct Case {
        int direction;
        int from, to;
    } cases[] = {
        {1, 0, last},                      // right along the top row
        {2, last, 0},                      // left
        {3, last * B::kSide, 0},           // up the left column
        {4, 0, last * B::kSide},           // down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        test::Game g;
        auto& ctl = test::open_empty<B>(g);
        test::put(ctl, c.from, 2);
        globals(g.rt()).move_phase = c.direction;
        g.sim.step();
        auto slides = g.rt().template find<typename B::Slide>();
        ASSERT_EQ(slides.size(), 1u);
        auto* slide = slides[0];
        EXPECT_EQ(slide->end_cell, c.to);
        for (int k = 1; k <= 7; ++k) {
            SCOPED_TRACE(k);
            g.sim.step();
            // The axis not travelled has a difference of 0 and must stay put; leftward the
            // difference is negative. On the 4x4 board, x is 405 * 2 / 8 = 101.25 lower two
            // updates after leaving cell 3.
            EXPECT_DOUBLE_EQ(slide->x, B::cell_x(c.from) + (B::cell_x(c.to) - B::cell_x(c.from)) * k / 8);
            EXPECT_DOUBLE_EQ(slide->y, B::cell_y(c.from) + (B::cell_y(c.to) - B::cell_y(c.from)) * k / 8);
        }
        g.sim.step();
        EXPECT_FALSE(g.rt().template exists<typename B::Slide>());
        EXPECT_EQ(ctl.cells[c.to]->occupied, 1);
    }
}

TYPED_TEST(SlideAndSpawn, AboutOneSpawnInTenIsAFour) {
    using B = TypeParam;
    test::Game g(7);
    auto& ctl = test::open_empty<B>(g);
    auto* spawner = g.rt().template first<typename B::Spawner>();
    int fours = 0;
    const int spawns = 2000;
    for (int n = 0; n < spawns; ++n) {
        // Emptied every round so that the board cannot fill up and the one occupied cell found
        // afterwards is the new tile.
        for (auto* c : ctl.cells) c->occupied = 0;
        spawner->spawn_due = 1;
        g.sim.step();
        ASSERT_EQ(test::occupied(ctl), 1);
        for (auto* c : ctl.cells)
            if (c->occupied == 1) {
                EXPECT_TRUE(c->value == 2 || c->value == 4);
                EXPECT_EQ(c->value, spawner->tile_value);
                fours += c->value == 4;
            }
    }
    // 200 fours are expected, with a standard deviation of about 13. The bounds lie 60 to either
    // side, wide enough for chance but too narrow for a rate of 1 in 20 or 1 in 5. The fixed seed
    // makes the result repeatable.
    EXPECT_GT(fours, 140);
    EXPECT_LT(fours, 260);
}

// The 4x4 spawner places the smaller of the free cells and max_extra_tiles + 1 tiles, all
// of one value.
TEST(Board4Spawner, PlacesUpToWordExtraTilesOfOneValue) {
    // placed is the smaller of free and word + 1: word 4 with 3 free gives 3, word 2 with 10 free
    // gives 3, and a full board gives 0.
    struct Case {
        double word;
        int free;
        int placed;
    } cases[] = {{0, 14, 1}, {4, 3, 3}, {2, 10, 3}, {4, 0, 0}, {3, 16, 4}, {4, 1, 1}, {1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("word " + std::to_string(c.word) + ", free " + std::to_string(c.free));
        for (int seed = 1; seed <= 5; ++seed) {
            test::Game g(static_cast<std::uint64_t>(seed));
            auto& ctl = test::open_empty<test::Board4>(g);
            for (int i = c.free; i < 16; ++i) test::put(ctl, i, 8);
            // Set after open_empty, because opening the 4x4 board writes this value from its
            // options.
            globals(g.rt()).max_extra_tiles = c.word;
            auto* spawner = g.rt().first<control_square>();
            spawner->spawn_due = 1;
            g.sim.step();
            EXPECT_EQ(test::occupied(ctl), 16 - c.free + c.placed);
            for (int i = 0; i < c.free; ++i) {
                if (ctl.cells[i]->occupied == 1) {
                    EXPECT_EQ(ctl.cells[i]->value, spawner->tile_value);
                }
            }
            // Holds for the full board too: a spawn that finds no free cell is dropped, not kept
            // until there is room.
            EXPECT_EQ(spawner->spawn_due, 0);
            EXPECT_EQ(spawner->extra_count, 0);
        }
    }
}

TEST(Board3Spawner, PlacesOneTileWhateverTheExtraTileOption) {
    test::Game g;
    auto& ctl = test::open_empty<test::Board3>(g);
    // Under the 4x4 rule this would allow five tiles.
    globals(g.rt()).max_extra_tiles = 4;
    auto* spawner = g.rt().first<game3_control_square>();
    spawner->spawn_due = 1;
    g.sim.step();
    EXPECT_EQ(test::occupied(ctl), 1);
    EXPECT_EQ(spawner->spawn_due, 0);
}

TEST(Board4Spawner, ReportsEachSpawnToTheChallengeController) {
    test::Game g;
    g.dir.write("type.ini", "[type]\nplay=3\n");
    test::open_empty<test::Board4>(g);
    auto* play = g.rt().first<control_play>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(globals(g.rt()).challenge_level, 3);
    // One due spawn must count as one move for the controller and leave an effect due, with no
    // real move made.
    g.rt().first<control_square>()->spawn_due = 1;
    g.sim.step();
    EXPECT_EQ(play->moves, 1);
    EXPECT_EQ(play->effect_due, 1);
}

TEST(ChallengeController, RemovesItselfOnAnOrdinaryBoard) {
    test::Game g;
    // No play option is written here, so opening must reset this level to 0 and leave no
    // controller behind.
    globals(g.rt()).challenge_level = 4;  // left from an earlier board
    g.open(kBoard4Screen);
    EXPECT_FALSE(g.rt().exists<control_play>());
    EXPECT_EQ(globals(g.rt()).challenge_level, 0);
    g.sim.run(2);
    EXPECT_FALSE(g.rt().exists<control_play>());
}

}  // namespace
}  // namespace tf
