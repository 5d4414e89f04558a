// The 4x4 board controller `control`: sets the board up (music, shared state,
// custom options, the entities of the board, blocked cells, starting tiles),
// then turns swipes into moves (board4/board.hpp).
#pragma once

#include "board4/board.hpp"
#include "board4/cell.hpp"

namespace tf {

class control final : public board_control<square, 16> {
public:
    TF_KIND("control")

    double black = 0;  // blocked cells wanted (custom option "type1")
    double black1 = 0, black2 = 0, black3 = 0, black4 = 0;  // quadrant 0..3 holds its blocked cell

    // Created by the set-up and living as long as the screen.
    Entity* home = nullptr;
    snapshot_keeper* undo = nullptr;

    explicit control(const board_parts<control>& parts) : board_control(kBoard4), parts_(parts) {}
    const board_parts<control>& parts() const { return parts_; }

    void on_create() override;
    void fields(FieldVisitor& v) override;

protected:
    bool sliding() const override;
    void request_snapshot() override;
    bool spawn_due() const override;
    void start_slide(int from, int to, int direction, int move) override;
    void request_spawn() override;

private:
    void place_blocked_cells();

    const board_parts<control>& parts_;
};

}  // namespace tf
