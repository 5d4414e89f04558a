// A cell of the 3x3 board: game3_square0 .. game3_square8. The cell record
// without `wall` and `marking`: never blocked, frozen or marked; its face is drawn
// 1.3 times as large, its label as on the 4x4 board.
#pragma once

#include "board/cell.hpp"
#include "board/geometry.hpp"

namespace tf {

class game3_square final : public board_cell {
public:
    TF_KIND("game3_square")
    using board_cell::board_cell;

    void on_draw() override { draw_tile(kBoard3.face_scale); }
    TF_FIELDS((x2, occupied), (nmb, value), index)
};

}  // namespace tf
