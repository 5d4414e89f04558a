// The start screen's entity.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

// Waits 61 updates, then opens the board last started from the menu
// ("type.ini" type: 1 the 3x3 board, 2 the 4x4 board) or the menu.
class start : public Entity {
public:
    TF_KIND("start")
    double board_type = 0;  // "type" read on creation
    double timer = 0;       // updates since creation

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    TF_FIELDS((x1, board_type), timer)
};

}  // namespace tf
