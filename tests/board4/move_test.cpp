/*
 * Checks how lines of tiles slide and merge. Hand-worked examples go onto the 4x4 board in all
 * directions, and one scoring case runs through the game loop. The last test calls resolve_line on
 * plain structs with no game around it, so a failure there points at the line rule itself and not
 * at the board.
 */
#include <gtest/gtest.h>

#include "board/line.hpp"
#include "game/globals.hpp"
#include "tests/support/lines.hpp"

namespace tf {
namespace {

using test::kFrozen2;
using test::kWall;

// Lines of each direction, A B C D (the destination end last).
constexpr std::array<std::array<std::array<int, 4>, 4>, 4> kLines = {{
    {{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}},   // right
    {{{3, 2, 1, 0}, {7, 6, 5, 4}, {11, 10, 9, 8}, {15, 14, 13, 12}}},   // left
    {{{12, 8, 4, 0}, {13, 9, 5, 1}, {14, 10, 6, 2}, {15, 11, 7, 3}}},   // up
    {{{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}}},   // down
}};

TEST(Board4Move, WorkedExamplesInEveryLineOfEveryDirection) {
    constexpr int A = 0, B = 1, C = 2, D = 3;
    // Each row holds the values before, the values after, the occupied flags right after the move,
    // the points, and the slides as from, to and distance. A cell waiting for its slide is flagged
    // 0 although its value is already written, as C in 2 2 2 2. In 4 4 8 . the new 8 at C does not
    // join the 8 at D: a merged tile is not merged again in the same move.
    const std::vector<std::pair<const char*, test::LineExample<4>>> examples = {
        {"2 2 2 2", {{2, 2, 2, 2}, {0, 0, 4, 4}, {0, 0, 0, 1}, 8, {{C, D, 1}, {B, C, 1}, {A, C, 2}}}},
        {"2 . . 2", {{2, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 1}, 4, {{A, D, 3}}}},
        {"4 4 4 .", {{4, 4, 4, 0}, {0, 0, 4, 8}, {0, 0, 0, 0}, 8, {{C, D, 1}, {B, D, 2}, {A, C, 2}}}},
        {"4 4 8 .", {{4, 4, 8, 0}, {0, 0, 8, 8}, {0, 0, 0, 0}, 8, {{C, D, 1}, {B, C, 1}, {A, C, 2}}}},
        {"8 4 4 8", {{8, 4, 4, 8}, {0, 8, 8, 8}, {0, 0, 1, 1}, 8, {{B, C, 1}, {A, B, 1}}}},
        {"2 2 4 4", {{2, 2, 4, 4}, {0, 0, 4, 8}, {0, 0, 0, 1}, 12, {{C, D, 1}, {B, C, 1}, {A, C, 2}}}},
        {"2 X 2 2", {{2, kWall, 2, 2}, {2, kWall, 0, 4}, {1, 1, 0, 1}, 4, {{C, D, 1}}}},
        {". 2 X 2", {{0, 2, kWall, 2}, {0, 2, kWall, 2}, {0, 1, 1, 1}, 0, {}}},
        {"2 2 F2 .", {{2, 2, kFrozen2, 0}, {0, 4, kFrozen2, 0}, {0, 1, 1, 0}, 4, {{A, B, 1}}}},
        {"2 4 2 4", {{2, 4, 2, 4}, {2, 4, 2, 4}, {1, 1, 1, 1}, 0, {}}},
        // Walls split a line; a frozen tile takes no merge from an equal tile.
        {"2 2 X .", {{2, 2, kWall, 0}, {0, 4, kWall, 0}, {0, 1, 1, 0}, 4, {{A, B, 1}}}},
        {". 2 F2 2", {{0, 2, kFrozen2, 2}, {0, 2, kFrozen2, 2}, {0, 1, 1, 1}, 0, {}}},
        {"X 2 . F2", {{kWall, 2, 0, kFrozen2}, {kWall, 0, 2, kFrozen2}, {1, 0, 0, 1}, 0, {{B, C, 1}}}},
        {"F2 . 2 .", {{kFrozen2, 0, 2, 0}, {kFrozen2, 0, 0, 2}, {1, 0, 0, 0}, 0, {{C, D, 1}}}},
    };
    for (const auto& [label, ex] : examples)
        for (int d = 1; d <= 4; ++d) test::check_example<test::Board4>(ex, d, kLines[d - 1], label);
}

TEST(Board4Move, MergesAddTheirFullSumBeyondTheDrawingCap) {
    test::Game g;
    auto& ctl = test::open_empty<test::Board4>(g);
    test::put(ctl, 2, 65536);
    test::put(ctl, 3, 65536);
    test::put(ctl, 4, 100000);
    test::put(ctl, 7, 100000);
    // A direction in move_phase starts the move in the next step without a swipe; 1 is right, so
    // cell 2 merges into 3 and cell 4 into 7.
    globals(g.rt()).move_phase = 1;
    g.sim.step();
    // Both sums lie above the 100000 the cells hold afterwards; scoring the capped values would
    // give only 200000.
    EXPECT_EQ(globals(g.rt()).score, 131072 + 200000);
    EXPECT_EQ(ctl.cells[7]->value, 100000);  // drawn after the move: capped again
    EXPECT_EQ(ctl.cells[3]->value, 100000);
}

// Every arrangement of a 3-cell line resolves as a 4-cell line whose farthest
// cell is empty: same cells, score and distances.
TEST(LineRule, ThreeCellLineEqualsFourCellLineWithEmptyFarEnd) {
    struct Cell {
        double occupied = 0, value = 0;
    };
    const int values[] = {0, 2, 4, 8};
    for (int code = 0; code < 64; ++code) {
        std::array<Cell, 3> three;
        std::array<Cell, 4> four;
        for (int p = 0; p < 3; ++p) {
            const int v = values[(code >> (2 * p)) & 3];
            three[p] = four[p + 1] = Cell{v ? 1.0 : 0.0, static_cast<double>(v)};
        }
        std::array<Cell*, 3> l3{&three[0], &three[1], &three[2]};
        std::array<Cell*, 4> l4{&four[0], &four[1], &four[2], &four[3]};
        line_book b3, b4;
        SCOPED_TRACE(code);
        // Has to run before the checks below, since this call fills the books and changes the
        // cells.
        EXPECT_EQ(resolve_line(l3, b3), resolve_line(l4, b4));
        EXPECT_EQ(b3.travelled1, b4.travelled1);
        EXPECT_EQ(b3.travelled2, b4.travelled2);
        EXPECT_EQ(b4.travelled3, 0);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(three[p].occupied, four[p + 1].occupied);
            EXPECT_EQ(three[p].value, four[p + 1].value);
        }
    }
}

}  // namespace
}  // namespace tf
