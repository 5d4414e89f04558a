/*
 * Opens each board and inspects what stands there before the player's first move: walls, starting
 * tiles, entity order and positions, score, phase and music. Options come from ini files that each
 * test writes before opening the screen, and results are read from the controller, the entities
 * and the shared globals. The 4x4 board obeys the type options, while the 3x3 board must ignore
 * them. Placement is random, so those tests repeat over 40 seeds and require that both possible
 * tile counts turn up.
 */
#include <gtest/gtest.h>

#include "game/globals.hpp"
#include "tests/support/boards.hpp"
#include "challenge/play.hpp"
#include "score/home.hpp"

namespace tf {
namespace {

TEST(Board4Setup, BlockedCellsOnePerQuadrantAndStartingTilesOfTwo) {
    // Cells are numbered row by row: cell 6 is row 1, column 2, and so belongs to quadrant 1, the
    // upper right.
    const int quadrant_of[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
    // 7 asks for more walls than there are quadrants: walls_wanted keeps the 7, but only four
    // cells are blocked.
    for (int k : {0, 1, 2, 3, 4, 7}) {
        bool saw_two = false, saw_three = false;
        for (int seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("type1 " + std::to_string(k) + ", seed " + std::to_string(seed));
            test::Game g(static_cast<std::uint64_t>(seed));
            g.dir.write("type.ini", "[type]\ntype1=" + std::to_string(k) + "\ntype2=3\n");
            g.open(kBoard4Screen);
            auto& ctl = test::board<test::Board4>(g);
            EXPECT_EQ(ctl.walls_wanted, k);
            EXPECT_EQ(globals(g.rt()).max_extra_tiles, 3);
            int per_quadrant[4] = {}, blocked = 0, tiles = 0;
            for (int i = 0; i < 16; ++i) {
                const square& c = *ctl.cells[i];
                // A wall also has occupied at 1, so wall is tested first; otherwise blocked cells
                // would count as tiles.
                if (c.wall == 1) {
                    EXPECT_EQ(c.occupied, 1);
                    EXPECT_EQ(c.value, -2);
                    ++per_quadrant[quadrant_of[i]];
                    ++blocked;
                } else {
                    EXPECT_EQ(c.wall, 0);
                    if (c.occupied == 1) {
                        EXPECT_EQ(c.value, 2);
                        ++tiles;
                    }
                }
            }
            EXPECT_EQ(blocked, std::min(k, 4));
            const double* flags[4] = {&ctl.quadrant_wall1, &ctl.quadrant_wall2, &ctl.quadrant_wall3, &ctl.quadrant_wall4};
            for (int q = 0; q < 4; ++q) {
                EXPECT_LE(per_quadrant[q], 1);
                // With walls requested, each quadrant's flag must equal its number of walls, 0 or
                // 1; for k of 3 exactly three flags are set. The flags are not compared when k is
                // 0.
                if (k > 0) {
                    EXPECT_EQ(*flags[q], per_quadrant[q]);
                }
            }
            EXPECT_TRUE(tiles == 2 || tiles == 3) << tiles;
            saw_two |= tiles == 2;
            saw_three |= tiles == 3;
        }
        EXPECT_TRUE(saw_two && saw_three);
    }
}

// A hand-edited "type2" below 0 must not stop new tiles for good: the board
// could then never fill up and end.
TEST(Board4Setup, ANegativeExtraTileOptionStillSpawnsOneTile) {
    test::Game g;
    g.dir.write("type.ini", "[type]\ntype2=-3\n");
    auto& ctl = test::open_empty<test::Board4>(g);
    EXPECT_EQ(globals(g.rt()).max_extra_tiles, 0);
    test::put(ctl, 0, 2);
    g.sim.key(Key::Right);
    // Eleven frames: one takes the key, one resolves the move, eight carry the slide from cell 0
    // to 3, and the spawner acts in the last. The two occupied cells are the moved tile and the
    // single new one that an option raised to 0 still allows.
    g.sim.run(11);
    EXPECT_EQ(test::occupied(ctl), 2);
}

TEST(Board4Setup, CreatesItsEntitiesInOrderWhereTheyBelong) {
    test::Game g;
    g.open(kBoard4Screen);
    std::vector<std::string> names;
    for (Entity* e : g.rt().live_entities()) names.push_back(e->name());
    std::vector<std::string> want = {"control"};
    for (int i = 0; i < 16; ++i) want.push_back("square" + std::to_string(i));
    want.insert(want.end(), {"button", "button_last", "draw", "control_square"});
    EXPECT_EQ(names, want);

    auto& ctl = test::board<test::Board4>(g);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ctl.cells[i]->x, test::Board4::cell_x(i));
        EXPECT_EQ(ctl.cells[i]->y, test::Board4::cell_y(i));
        EXPECT_EQ(ctl.cells[i]->layer(), Layer::CellsAndButtons);
    }
    auto* home = g.rt().first<button>();
    auto* undo = g.rt().first<button_last>();
    EXPECT_EQ(home, ctl.home);
    EXPECT_EQ(undo, ctl.undo);
    EXPECT_EQ(undo->board, &ctl);
    EXPECT_EQ(home->x, 350);
    EXPECT_EQ(home->y, 160);
    EXPECT_EQ(undo->x, 570);
    EXPECT_EQ(undo->y, 160);
    EXPECT_EQ(home->layer(), Layer::CellsAndButtons);
    EXPECT_EQ(undo->layer(), Layer::CellsAndButtons);
    EXPECT_EQ(undo->undo_state, -1);
    EXPECT_EQ(undo->sprite, "spr_bg13");
    EXPECT_EQ(home->sprite, "spr_bg11");

    // The option takes effect when a screen opens, so only the second opening adds control_play.
    // Its higher serial shows that it is created after the undo button.
    g.dir.write("type.ini", "[type]\nplay=2\n");
    g.open(kBoard4Screen);
    auto* play = g.rt().first<control_play>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->x, 510);
    EXPECT_EQ(play->y, 930);
    EXPECT_EQ(play->layer(), Layer::Overlays);
    EXPECT_GT(play->serial(), g.rt().first<button_last>()->serial());
}

TEST(Board3Setup, CreatesItsEntitiesInOrderAndTwoOrThreeTwos) {
    bool saw_two = false, saw_three = false;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        test::Game g(static_cast<std::uint64_t>(seed));
        g.dir.write("type.ini", "[type]\ntype1=4\ntype2=4\nplay=2\n");  // no options on this board
        // Preset to 0 so that a board that took over type2=4 would show a changed value; obeying
        // play=2 would likewise add a name to the list.
        globals(g.rt()).max_extra_tiles = 0;
        g.open(kBoard3Screen);
        std::vector<std::string> names;
        for (Entity* e : g.rt().live_entities()) names.push_back(e->name());
        std::vector<std::string> want = {"game3_control"};
        for (int i = 0; i < 9; ++i) want.push_back("game3_square" + std::to_string(i));
        want.insert(want.end(), {"game3_button", "game3_button_last", "game3_draw", "game3_control_square"});
        ASSERT_EQ(names, want);
        EXPECT_EQ(globals(g.rt()).max_extra_tiles, 0);
        auto& ctl = test::board<test::Board3>(g);
        int tiles = 0;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(ctl.cells[i]->x, test::Board3::cell_x(i));
            EXPECT_EQ(ctl.cells[i]->y, test::Board3::cell_y(i));
            if (ctl.cells[i]->occupied == 1) {
                EXPECT_EQ(ctl.cells[i]->value, 2);
                ++tiles;
            }
        }
        EXPECT_TRUE(tiles == 2 || tiles == 3) << tiles;
        saw_two |= tiles == 2;
        saw_three |= tiles == 3;
        auto* home = g.rt().first<game3_button>();
        auto* undo = g.rt().first<game3_button_last>();
        EXPECT_EQ(undo->board, &ctl);
        EXPECT_EQ(home->x, 350);
        EXPECT_EQ(undo->x, 570);
        EXPECT_EQ(undo->y, 160);
    }
    EXPECT_TRUE(saw_two && saw_three);
}

template <class B>
class Setup : public ::testing::Test {};
using Boards = ::testing::Types<test::Board4, test::Board3>;
TYPED_TEST_SUITE(Setup, Boards);

TYPED_TEST(Setup, ClearsScoreAndPhaseAndStartsMusicOnlyWhenSilent) {
    using B = TypeParam;
    test::Game g;
    g.dir.write("music.ini", "[music]\nbgm=3\n");
    // Leftovers of an earlier board, chosen to differ from the score of 0 and phase of 10 that
    // opening must leave.
    globals(g.rt()).score = 512;
    globals(g.rt()).move_phase = 12;
    g.open(B::kScreen);
    EXPECT_EQ(globals(g.rt()).score, 0);
    EXPECT_EQ(globals(g.rt()).move_phase, 10);
    EXPECT_EQ(globals(g.rt()).music_started, 1);
    // The play command issued during opening comes out with the first step, so it is looked for
    // there.
    const FrameOutput first = g.sim.step();
    ASSERT_EQ(first.sounds.size(), 1u);
    EXPECT_EQ(first.sounds[0], (SoundCommand{SoundCommand::Kind::Play, "snd_bg3", true}));

    // A later board, with the track playing: no restart, no change.
    g.dir.write("music.ini", "[music]\nbgm=5\n");
    // Changed again because the first opening already left 0 and 10; without this the second check
    // would pass even if nothing were reset.
    globals(g.rt()).score = 64;
    globals(g.rt()).move_phase = 12;
    g.rt().open_screen(B::kScreen);
    EXPECT_EQ(globals(g.rt()).score, 0);
    EXPECT_EQ(globals(g.rt()).move_phase, 10);
    EXPECT_TRUE(g.sim.step().sounds.empty());
    auto& ctl = test::board<B>(g);
    EXPECT_EQ(ctl.swipe_phase, 0);
    EXPECT_EQ(ctl.pressed_x, 0);
}

}  // namespace
}  // namespace tf
