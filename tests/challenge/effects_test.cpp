// The board effects of the challenge levels on hand-made boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tests/support/board16.hpp"

namespace tf::test {
namespace {

// Stands for a slot or record that names no cell. The tables below use it both for unused input
// slots and for results where nothing moved, merged or froze.
constexpr double N = kNoCell;

// Builds a board from (cell, value) pairs. Cells left out stay 0, which means empty, so an "after"
// board also checks that the source cell was cleared. Indices run from 0 to 15, and a cell listed
// twice keeps its last value.
Values16 board_of(std::initializer_list<std::pair<int, double>> tiles) {
    Values16 v{};
    for (auto [i, value] : tiles) v[i] = value;
    return v;
}

// Adds the positive entries alone. Merging two tiles keeps this total, since 2 + 2 becomes one 4,
// so it catches a tile that was lost or doubled by mistake.
double sum(const Values16& v) {
    double s = 0;
    for (double x : v)
        if (x > 0) s += x;
    return s;
}

// --- portals ------------------------------------------------------------------

TEST(Portals, ExchangeSwapsJumpsOrDoesNothing) {
    // In each row, a and b are the two portal cells, and tp is 1 as soon as at least one tile
    // passed. The equal pair of 4s shows that the exchange never merges: two tiles go in and two
    // come out, though the board looks the same.
    struct Case {
        const char* name;
        Values16 before;
        double a, b;
        Values16 after;
        double tp;  // animation code afterwards (starting from 0)
    } cases[] = {
        {"two tiles swap", board_of({{0, 2}, {15, 8}}), 0, 15, board_of({{0, 8}, {15, 2}}), 1},
        {"A alone jumps to B", board_of({{5, 4}}), 5, 6, board_of({{6, 4}}), 1},
        {"B alone jumps to A", board_of({{6, 16}}), 5, 6, board_of({{5, 16}}), 1},
        {"both empty: nothing", board_of({{1, 2}}), 5, 6, board_of({{1, 2}}), 0},
        {"equal tiles stay two tiles", board_of({{3, 4}, {12, 4}}), 3, 12, board_of({{3, 4}, {12, 4}}), 1},
        {"other cells untouched", board_of({{0, 2}, {1, 4}, {2, 8}}), 1, 9, board_of({{0, 2}, {9, 4}, {2, 8}}), 1},
        // A hand-edited file can put a wall on a portal: nothing passes it.
        {"a wall on a portal", board_of({{0, kWall}, {15, 8}}), 0, 15, board_of({{0, kWall}, {15, 8}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board16 b(c.before);
        control_play p;
        p.slot1 = c.a;
        p.slot2 = c.b;
        p.effect_due = 1;
        p.timer = 17;  // a running animation starts over in every case
        // Counted before the call, because an exchange may move tiles but must not create, merge
        // or drop one.
        const int tiles = b.tiles();
        portal_exchange(p, b.cells);
        EXPECT_EQ(show(b.values()), show(c.after));
        EXPECT_EQ(b.tiles(), tiles);
        EXPECT_EQ(p.animation, c.tp);
        // The timer goes back to 0 even in the rows where no tile passes and the animation code
        // stays 0.
        EXPECT_EQ(p.timer, 0);
        EXPECT_EQ(p.effect_due, 0);
    }
}

// The portals are not used up by an exchange. The first call moves the lone 32 from cell 2 to cell
// 13. With a 2 then placed on cell 2, the second call finds both ends occupied and swaps them, so
// the 32 comes home.
TEST(Portals, ATileAloneGoesBackAndForth) {
    Board16 b(board_of({{2, 32}}));
    control_play p;
    p.slot1 = 2;
    p.slot2 = 13;
    portal_exchange(p, b.cells);
    EXPECT_EQ(show(b.values()), show(board_of({{13, 32}})));
    b.cells[2]->occupied = 1;  // a tile then stands on the first portal
    b.cells[2]->value = 2;
    portal_exchange(p, b.cells);
    EXPECT_EQ(show(b.values()), show(board_of({{2, 32}, {13, 2}})));
}

// --- fire ---------------------------------------------------------------------

TEST(Fire, HalvesTilesAboveTwoOnFireCellsExactly) {
    // Fire works on the cells the slots name, not on the slots one by one: a 64 named three times
    // ends at 32, not at 8. A 2 is the floor and stays, while other values are halved as plain
    // numbers, so 6 gives 3.
    struct Case {
        const char* name;
        double slots[3];
        Values16 before, after;
    } cases[] = {
        {"2 stays, 4 and 2048 halve", {0, 1, 2}, board_of({{0, 2}, {1, 4}, {2, 2048}}),
         board_of({{0, 2}, {1, 2}, {2, 1024}})},
        {"the capped value halves too", {7, N, N}, board_of({{7, 100000}}), board_of({{7, 50000}})},
        {"a value that is no power of two", {7, N, N}, board_of({{7, 6}}), board_of({{7, 3}})},
        {"a cell named by two slots halves once", {5, 5, N}, board_of({{5, 64}}), board_of({{5, 32}})},
        {"three slots on one cell halve once", {9, 9, 9}, board_of({{9, 64}}), board_of({{9, 32}})},
        {"off the fire cells nothing changes", {0, N, N}, board_of({{1, 64}, {4, 8}}), board_of({{1, 64}, {4, 8}})},
        {"an empty fire cell changes nothing", {3, N, N}, board_of({{2, 8}}), board_of({{2, 8}})},
        {"a wall on a fire cell stays a wall", {3, N, N}, board_of({{3, kWall}}), board_of({{3, kWall}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board16 b(c.before);
        control_play p;
        p.slot1 = c.slots[0];
        p.slot2 = c.slots[1];
        p.slot3 = c.slots[2];
        p.effect_due = 1;
        p.timer = 9;
        fire(p, b.cells);
        EXPECT_EQ(show(b.values()), show(c.after));
        // Unlike the portal exchange, fire sets its animation code and clears effect_due even when
        // no tile changed, as in the rows with an empty fire cell or a wall.
        EXPECT_EQ(p.animation, 3);
        EXPECT_EQ(p.timer, 0);
        EXPECT_EQ(p.effect_due, 0);
    }
}

// --- wind ---------------------------------------------------------------------

Values16 full_board() {
    Values16 v{};
    // Cells 0 to 7 hold 2, 4, 8 up to 256, and cells 8 to 15 repeat them. Every cell is occupied,
    // so a test opens exactly the gaps it wants by setting cells to 0.
    for (int i = 0; i < 16; ++i) v[i] = 2 << (i % 8);
    return v;
}

// The slots are handled in order, each on the board the one before left behind. In the chain row
// cell 15 is the only gap: the 16 from cell 3 goes there, the 32 from cell 4 then takes cell 3,
// and the 64 from cell 5 takes cell 4. The landed column lists the cell each slot's tile went to,
// or N if it blew nothing.
TEST(Wind, BlowsOnlyToAnEmptyCellOtherThanItsOwn) {
    struct Case {
        const char* name;
        double slots[3];
        Values16 before, after;
        double landed[3];
    } cases[] = {
        {"a full board blows nothing", {0, 5, 10}, full_board(), full_board(), {N, N, N}},
        // The only empty cell takes the tile, which never goes back onto its own cell.
        {"one empty cell", {0, N, N},
         [] { auto v = full_board(); v[9] = 0; return v; }(),
         [] { auto v = full_board(); v[9] = v[0]; v[0] = 0; return v; }(), {9, N, N}},
        // Slot 1's tile lands on slot 2's cell and is blown again, back onto
        // the cell slot 1 emptied, where it stays.
        {"landing on a later slot's cell", {0, 1, N},
         [] { auto v = full_board(); v[0] = 256; v[1] = 0; return v; }(),
         [] { auto v = full_board(); v[0] = 256; v[1] = 0; return v; }(), {1, 0, N}},
        // A chain: each later slot's tile takes the cell the slot before emptied.
        {"a chain over three slots", {3, 4, 5},
         [] { auto v = full_board(); v[15] = 0; return v; }(),
         [] { auto v = full_board(); v[15] = v[3]; v[3] = v[4]; v[4] = v[5]; v[5] = 0; return v; }(), {15, 3, 4}},
        {"an empty wind cell and slots naming no cell", {2, N, N}, board_of({{0, 8}}), board_of({{0, 8}}),
         {N, N, N}},
        {"a wall is not blown", {2, N, N}, board_of({{2, kWall}}), board_of({{2, kWall}}), {N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row leaves at most one possible landing cell at every step, so the outcome must be
        // the same for every seed. A row with two open cells would not fit this table.
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(seed);
            Board16 b(c.before);
            control_play p;
            p.slot1 = c.slots[0];
            p.slot2 = c.slots[1];
            p.slot3 = c.slots[2];
            p.effect_due = 1;
            Rng rng;
            rng.seed(seed);
            blow(p, b.cells, rng);
            EXPECT_EQ(show(b.values()), show(c.after));
            EXPECT_EQ(p.wind_cell1, c.landed[0]);
            EXPECT_EQ(p.wind_cell2, c.landed[1]);
            EXPECT_EQ(p.wind_cell3, c.landed[2]);
            EXPECT_EQ(p.wind_taken, 0);
            // The code is set even when the board is full and nothing was blown.
            EXPECT_EQ(p.animation, 4);
            EXPECT_EQ(p.effect_due, 0);
        }
    }
}

// On open boards the landing cell is random: always an empty cell other than
// the slot's own, every such cell possible, tiles and values kept.
TEST(Wind, LandingIsUniformOverTheOtherEmptyCells) {
    // Four tiles leave cells 4 to 15 empty, which gives twelve possible landings for the 4 on cell
    // 1.
    const Values16 before = board_of({{0, 2}, {1, 4}, {2, 8}, {3, 16}});
    std::map<int, int> landings;
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        Board16 b(before);
        control_play p;
        p.slot1 = 1;
        // With a single slot in use, no later slot can blow the tile on, so wind_cell1 is also
        // where it ends up.
        p.slot2 = p.slot3 = N;
        Rng rng;
        rng.seed(seed);
        blow(p, b.cells, rng);
        const int to = slot_cell(p.wind_cell1);
        // Cells 0 to 3 were occupied at the start, the slot's own cell among them. The bound also
        // rejects -1, the result for a record that names no cell.
        ASSERT_GE(to, 4) << "landed on an occupied cell or its own";
        EXPECT_EQ(b.cells[1]->occupied, 0);
        EXPECT_EQ(b.cells[to]->value, 4);
        EXPECT_EQ(b.tiles(), 4);
        // The record holds the value of the tile that was blown.
        EXPECT_EQ(p.wind_value1, 4);
        ++landings[to];
    }
    EXPECT_EQ(landings.size(), 12u);
    // An even spread of 600 landings over twelve cells gives about 50 each. The bound of 20 leaves
    // room for chance but still catches a cell that is strongly disfavoured.
    for (auto [cell, n] : landings) EXPECT_GT(n, 20) << cell;
}

// --- same-value merge -----------------------------------------------------------

TEST(SameMerge, MergesIntoARandomEqualTileAnywhere) {
    // The partners column gives the cell each slot's tile merged into. In the later-slot row the 2
    // on cell 0 joins the 2 on cell 5 and makes a 4; slot 2 then reads that 4 and joins it to the
    // 4 on cell 10, giving 8. When two slots name one cell, the second finds it empty and records
    // N.
    struct Case {
        const char* name;
        double slots[3];
        Values16 before, after;
        double partners[3];
    } cases[] = {
        {"no partner: stays", {0, N, N}, board_of({{0, 8}, {5, 4}}), board_of({{0, 8}, {5, 4}}), {N, N, N}},
        {"one partner far away", {0, N, N}, board_of({{0, 2}, {15, 2}, {5, 4}}), board_of({{15, 4}, {5, 4}}),
         {15, N, N}},
        // The partner stands on the later slot's cell, which then works with
        // the doubled value and merges again.
        {"a partner on a later slot's cell", {0, 5, N}, board_of({{0, 2}, {5, 2}, {10, 4}}),
         board_of({{10, 8}}), {5, 10, N}},
        {"two slots naming one cell", {3, 3, N}, board_of({{3, 2}, {7, 2}}), board_of({{7, 4}}), {7, N, N}},
        {"an empty same cell: no tile holds 0", {3, N, N}, board_of({{7, 2}}), board_of({{7, 2}}), {N, N, N}},
        {"walls are no partners", {3, N, N}, board_of({{3, kWall}, {7, kWall}}), board_of({{3, kWall}, {7, kWall}}),
         {N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row offers a choice between partners, so the random draw must not affect the result.
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(seed);
            Board16 b(c.before);
            control_play p;
            p.slot1 = c.slots[0];
            p.slot2 = c.slots[1];
            p.slot3 = c.slots[2];
            // No row expects 3 as a partner, so a record that the call fails to overwrite shows up
            // as a mismatch.
            p.wind_cell1 = p.wind_cell2 = p.wind_cell3 = 3;  // stale records of an earlier effect
            p.effect_due = 1;
            Rng rng;
            rng.seed(seed);
            same_merge(p, b.cells, rng);
            EXPECT_EQ(show(b.values()), show(c.after));
            EXPECT_EQ(sum(b.values()), sum(c.before));
            EXPECT_EQ(p.wind_cell1, c.partners[0]);
            EXPECT_EQ(p.wind_cell2, c.partners[1]);
            EXPECT_EQ(p.wind_cell3, c.partners[2]);
            EXPECT_EQ(p.wind_taken, 0);
            // The animation code is set even if no slot found a partner.
            EXPECT_EQ(p.animation, 5);
            EXPECT_EQ(p.effect_due, 0);
        }
    }
}

TEST(SameMerge, PartnerIsUniformAmongTheEqualTiles) {
    // The 8 on cell 6 has three equals, on cells 0, 3 and 15. The 4 on cell 9 is there to be
    // passed over.
    const Values16 before = board_of({{6, 8}, {0, 8}, {3, 8}, {15, 8}, {9, 4}});
    std::map<int, int> partners;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Board16 b(before);
        control_play p;
        p.slot1 = 6;
        p.slot2 = p.slot3 = N;
        Rng rng;
        rng.seed(seed);
        same_merge(p, b.cells, rng);
        const int to = slot_cell(p.wind_cell1);
        // Cell 6 is not in the list, since a tile must not be chosen as its own partner.
        ASSERT_TRUE(to == 0 || to == 3 || to == 15) << to;
        EXPECT_EQ(b.cells[to]->value, 16);
        EXPECT_EQ(b.cells[6]->occupied, 0);
        // The record keeps the value from before the merge, 8, while the partner's cell already
        // shows 16.
        EXPECT_EQ(p.wind_value1, 8);
        ++partners[to];
    }
    // About 100 of the 300 merges should fall on each cell. A cell never chosen reads as 0 here
    // and fails too.
    for (int cell : {0, 3, 15}) EXPECT_GT(partners[cell], 60) << cell;
}

// --- ice ------------------------------------------------------------------------

TEST(Ice, FreezesOnlyOccupiedUnfrozenTilesAndThawsTheOld) {
    // A 1 in frozen_before marks a tile that is already frozen when the call starts. In the last
    // row cells 3 and 4 are frozen, and the size check further down fails if these are left frozen
    // alongside the new ones.
    struct Case {
        const char* name;
        Values16 before;
        Values16 frozen_before;
    } cases[] = {
        {"a sparse board", board_of({{0, 2}, {9, 4}}), {}},
        {"one tile", board_of({{6, 8}}), {}},
        {"an empty board", {}, {}},
        {"walls and tiles", board_of({{0, kWall}, {5, kWall}, {10, 2}, {11, 2}, {12, 4}}), {}},
        {"a full board with frozen tiles", full_board(), board_of({{3, 1}, {4, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(seed);
            Board16 b(c.before, c.frozen_before);
            control_play p;
            p.renewal_due = 1;
            p.moves = 7;
            // These records are set in every row, even where cells 4 and 3 are empty. On the empty
            // board both must end up naming no cell, or the comparison with the frozen set fails.
            p.frozen1 = 4;  // an earlier freeze whose animation still runs
            p.frozen2 = 3;
            p.timer = 12;
            Rng rng;
            rng.seed(seed);
            freeze(p, b.cells, rng);
            EXPECT_EQ(show(b.values()), show(c.before));  // values stay, walls stay
            std::set<int> frozen;
            for (int i = 0; i < 16; ++i) {
                const square& cell = *b.cells[i];
                // The wall field tells the two kinds of blocked cell apart: 2 is a frozen tile, 1
                // is a real wall. A frozen cell still counts as occupied and keeps its value.
                if (cell.wall == 2) {
                    EXPECT_EQ(cell.occupied, 1) << "an empty cell frozen: " << i;
                    frozen.insert(i);
                }
                if (c.before[i] == kWall) { EXPECT_EQ(cell.wall, 1); }
            }
            ASSERT_TRUE(p.markings_drawn == 1 || p.markings_drawn == 2);
            const int tiles = b.tiles();
            // markings_drawn is the number asked for, not the number frozen. With 2 drawn, the
            // one-tile board freezes one tile and the empty board none.
            EXPECT_EQ(frozen.size(), static_cast<std::size_t>(std::min<int>(tiles, static_cast<int>(p.markings_drawn))));
            std::set<int> recorded;
            for (double r : {p.frozen1, p.frozen2})
                if (slot_cell(r) >= 0) recorded.insert(slot_cell(r));
            EXPECT_EQ(recorded, frozen);
            // The first record is filled before the second, so a single frozen tile is found in
            // frozen1.
            if (frozen.size() < 2) { EXPECT_EQ(p.frozen2, N); }
            EXPECT_EQ(p.renewal_due, 0);
            EXPECT_EQ(p.moves, 0);
            // A freeze also starts the next count of moves: moves drops from 7 to 0 and a new
            // period from 6 to 8 is drawn.
            EXPECT_TRUE(p.period >= 6 && p.period <= 8) << p.period;
            EXPECT_EQ(p.animation, 2);
            EXPECT_EQ(p.timer, 12);  // not restarted
        }
    }
}

// --- markings -----------------------------------------------------------------

TEST(Markings, PortalsDifferAndRenewedTriplesAreDistinct) {
    std::map<int, int> portal_cells;
    std::set<double> counts;
    for (std::uint64_t seed = 1; seed <= 500; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng;
        rng.seed(seed);
        control_play p;
        draw_portals(p, rng);
        ASSERT_NE(p.slot1, p.slot2);
        ASSERT_GE(slot_cell(p.slot1), 0);
        ASSERT_GE(slot_cell(p.slot2), 0);
        // The second portal has to differ from the first, so its cells are tallied to show that
        // this rule still lets it reach the whole board.
        ++portal_cells[slot_cell(p.slot2)];

        // The same controller is used again, so the portal cells still sit in slot1 and slot2. The
        // draw must replace them, with N in every slot past the number drawn.
        draw_triple_on_renewal(p, rng);
        ASSERT_TRUE(p.markings_drawn >= 1 && p.markings_drawn <= 3);
        counts.insert(p.markings_drawn);
        const double slots[3] = {p.slot1, p.slot2, p.slot3};
        std::set<int> named;
        for (int k = 0; k < 3; ++k) {
            if (k < p.markings_drawn) {
                ASSERT_GE(slot_cell(slots[k]), 0);
                named.insert(slot_cell(slots[k]));
            } else {
                ASSERT_EQ(slots[k], N);
            }
        }
        // The set drops duplicates, so its size matches the number drawn only if all cells differ.
        // Slots 5, 5 and 9 would give 2 instead of 3.
        EXPECT_EQ(named.size(), static_cast<std::size_t>(p.markings_drawn));

        Board16 b({});
        // Level 5 gives marking 4. The board is empty here, so marking a cell does not depend on a
        // tile standing there.
        mark_cells(p, b.cells, 5);
        int marked = 0;
        for (const square* c : b.cells) {
            ASSERT_TRUE(c->marking == 0 || c->marking == 4);
            marked += c->marking == 4;
        }
        EXPECT_EQ(marked, p.markings_drawn);
    }
    // Over the 500 seeds the second portal must have reached all sixteen cells, and the renewal
    // must have drawn one, two and three markings at least once each.
    EXPECT_EQ(portal_cells.size(), 16u);
    EXPECT_EQ(counts.size(), 3u);
}

// Creation slots are independent: they may coincide, and the slots beyond
// markings_drawn name no cell.
TEST(Markings, CreationSlotsMayCoincide) {
    int coinciding = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
        Rng rng;
        rng.seed(seed);
        control_play p;
        draw_triple_on_creation(p, rng);
        if (p.markings_drawn < 3) { EXPECT_EQ(p.slot3, N); }
        if (p.markings_drawn < 2) { EXPECT_EQ(p.slot2, N); }
        // The number drawn is checked first because slot2 names no cell when only one marking was
        // drawn, and such a seed says nothing about coinciding cells.
        coinciding += (p.markings_drawn >= 2 && p.slot1 == p.slot2);
    }
    // A loose bound: it is enough to show that repeats do occur here, which the renewal draw rules
    // out.
    EXPECT_GT(coinciding, 10);
}

TEST(Markings, LevelMarkingsAndSlotNames) {
    // The marking is the level minus one, so level 1 gets 0, the same value as an unmarked cell.
    EXPECT_EQ(marking_of_level(1), 0);
    EXPECT_EQ(marking_of_level(2), 1);
    EXPECT_EQ(marking_of_level(5), 4);
    // A slot names a cell only if it is a whole number from 0 to 15. A fraction is refused rather
    // than rounded, so 2.5 gives -1 and not cell 2, and 16 is the first value past the board.
    for (double bad : {-1.0, 16.0, 2.5, 100.0}) EXPECT_EQ(slot_cell(bad), -1) << bad;
    EXPECT_EQ(slot_cell(0), 0);
    EXPECT_EQ(slot_cell(15), 15);
}

}  // namespace
}  // namespace tf::test
