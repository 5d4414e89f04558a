// Rules shared by the score panels, the undo buttons, the game-over panel and
// the home buttons of both boards: the end-of-board test, the digit shift of
// the score text, the best-score slots and the coin rewards.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "board/line.hpp"
#include "store/game_files.hpp"

namespace tf {

class Runtime;

// A board has ended when every cell shows a tile (`x2` exactly 1) and no two
// orthogonal neighbours could merge: equal values, neither of them a wall.
// Walls (blocked cells, frozen tiles) never merge, so an equal pair that
// includes one is no move; counting it would leave a full board that no
// swipe changes and that never ends. Cells are in index order,
// side * row + column.
template <class Cell, std::size_t Cells>
bool board_ended(const std::array<Cell*, Cells>& cells, int side) {
    for (const Cell* c : cells)
        if (!c || c->x2 != 1) return false;
    auto could_merge = [](const Cell& a, const Cell& b) { return a.nmb == b.nmb && !is_wall(a) && !is_wall(b); };
    for (int i = 0; i < static_cast<int>(Cells); ++i) {
        const bool right = (i % side) + 1 < side;  // (i, i + 1) within a row
        const bool below = i + side < static_cast<int>(Cells);
        if (right && could_merge(*cells[i], *cells[i + 1])) return false;
        if (below && could_merge(*cells[i], *cells[i + side])) return false;
    }
    return true;
}

// Right-alignment shift of the score text: digits of the score minus one,
// at most 5.
double digit_shift(double score);

// Where a best score is kept in "top.ini".
using BestSlot = SettingKey;
// The 4x4 slot of a challenge level: 0 the classic and custom boards, a
// level its row's key. Any other stored level selects no slot.
std::optional<BestSlot> best_slot_4x4(double play);
inline constexpr BestSlot kBestSlot3x3 = kBest3x3Key;

// Coins for a score: score / 5000 rounded to the nearest whole number, a
// quotient exactly halfway (2500, 7500, ...) rounding up.
double score_coins(double score);

// Adds a reward to the coins stored in "top.ini" and returns the new count.
// The count is read and written within one access, so rewards written by
// different entities all add up; a stored negative count counts as 0.
double add_coins(const Runtime& rt, double reward);

// The stored coin count (default 0).
double stored_coins(const Runtime& rt);

}  // namespace tf
