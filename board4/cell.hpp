// The cells of the 4x4 board: on top of what both boards' cells share, a
// cell can be blocked or frozen and can carry a challenge marking.
#pragma once

#include "board/cell.hpp"

namespace tf {

// A cell of the 4x4 board: square0 .. square15.
class square final : public board_cell {
public:
    TF_KIND("square")
    using board_cell::board_cell;

    // Codes of `wall` (traced as `black`).
    static constexpr double kOpen = 0;
    static constexpr double kBlocked = 1;  // a wall placed at set-up
    static constexpr double kFrozen = 2;

    double wall = kOpen;
    double marking = 0;  // challenge marking 0 none, else a level's marking value

    // The sprite of a marking; set by the board's set-up from the levels
    // (the board builds below them). Without it no marking is drawn.
    std::string_view (*marking_sprite)(double marking) = nullptr;

    void on_draw() override;
    TF_FIELDS((x2, occupied), (nmb, value), (black, wall), (tp, marking), index)
};

}  // namespace tf
