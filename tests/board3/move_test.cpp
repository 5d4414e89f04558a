/*
 * Runs a table of worked moves on the 3x3 board. Each example is written once in line positions,
 * and kLines turns these into cell indices, so one row of the table serves four directions with
 * three parallel lines each.
 */
#include <gtest/gtest.h>

#include "tests/support/lines.hpp"

namespace tf {
namespace {

// Lines of each direction, B C D (the destination end last).
constexpr std::array<std::array<std::array<int, 3>, 3>, 4> kLines = {{
    {{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},  // right
    {{{2, 1, 0}, {5, 4, 3}, {8, 7, 6}}},  // left
    {{{6, 3, 0}, {7, 4, 1}, {8, 5, 2}}},  // up
    {{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}},  // down
}};

TEST(Board3Move, WorkedExamplesInEveryLineOfEveryDirection) {
    constexpr int B = 0, C = 1, D = 2;
    // In 2 2 2, C merges into D for 4 and B then slides into the emptied C. A merged tile does not
    // merge again in the same move: 4 4 8 ends as 8 8, not 16.
    const std::vector<std::pair<const char*, test::LineExample<3>>> examples = {
        {"2 2 2", {{2, 2, 2}, {0, 2, 4}, {0, 0, 1}, 4, {{C, D, 1}, {B, C, 1}}}},
        {"2 . 2", {{2, 0, 2}, {0, 0, 4}, {0, 0, 1}, 4, {{B, D, 2}}}},
        {"2 2 .", {{2, 2, 0}, {0, 0, 4}, {0, 0, 0}, 4, {{C, D, 1}, {B, D, 2}}}},
        {"4 4 8", {{4, 4, 8}, {0, 8, 8}, {0, 1, 1}, 8, {{B, C, 1}}}},
        {"2 4 4", {{2, 4, 4}, {0, 2, 8}, {0, 0, 1}, 8, {{C, D, 1}, {B, C, 1}}}},
        {"4 2 2", {{4, 2, 2}, {0, 4, 4}, {0, 0, 1}, 4, {{C, D, 1}, {B, C, 1}}}},
        {". 2 .", {{0, 2, 0}, {0, 0, 2}, {0, 0, 0}, 0, {{C, D, 1}}}},
        {"2 4 2", {{2, 4, 2}, {2, 4, 2}, {1, 1, 1}, 0, {}}},
    };
    for (const auto& [label, ex] : examples)
        for (int d = 1; d <= 4; ++d) test::check_example<test::Board3>(ex, d, kLines[d - 1], label);
}

}  // namespace
}  // namespace tf
