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

// A board has ended when no swipe in any of the four directions would change
// it, full or not: walls (blocked cells, frozen tiles) stand still and take
// no merge, so an equal pair that includes one is no move, and an empty cell
// that only walls border takes no tile. On a full board this is the plain
// rule: no two orthogonal neighbours could merge. The caller asks only while
// the board is still (no move under way, nothing due that changes it by
// itself); a sliding tile's cell looks empty until its slide ends.
template <class Cell, std::size_t Cells>
bool board_ended(const BoardGeometry& geo, const std::array<Cell*, Cells>& cells) {
    for (const Cell* c : cells)
        if (!c) return false;
    return !some_swipe_changes(geo, cells);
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
