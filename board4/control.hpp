// The 4x4 board controller `control`: sets the board up (music, shared state,
// custom options, the entities of the board, blocked cells, starting tiles),
// then turns swipes into moves (board/board.hpp).
#pragma once

#include "board/board.hpp"
#include "board4/cell.hpp"
#include "board4/slide.hpp"
#include "board/spawner.hpp"

namespace tf {

class control;
class control_square;

// The 4x4 board's kinds and numbers.
struct board4_traits {
    using cell = square;
    using slide = image_square;
    using spawner = control_square;
    static constexpr int cells = 16;
    static constexpr const BoardGeometry& geometry = kBoard4;
};

class control final : public board_control<board4_traits> {
public:
    TF_KIND("control")

    double walls_wanted = 0;  // blocked cells wanted (custom option "type1")
    // Quadrant 0..3 holds its blocked cell.
    double quadrant_wall1 = 0, quadrant_wall2 = 0, quadrant_wall3 = 0, quadrant_wall4 = 0;

    // Created by the set-up and living as long as the screen.
    Entity* home = nullptr;

    explicit control(const board_parts<control>& parts) : parts_(parts) {}
    const board_parts<control>& parts() const { return parts_; }

    void on_create() override;
    TF_FIELDS((black, walls_wanted), (x4, swipe_phase), pressed_x, pressed_y, released_x, released_y, distance_x,
              distance_y, (move1, travelled1), (move2, travelled2), (move3, travelled3), (used, carried_merged),
              (used1, end_merges), (used2, next_to_end_merged), (black1, quadrant_wall1), (black2, quadrant_wall2),
              (black3, quadrant_wall3), (black4, quadrant_wall4))

private:
    void place_blocked_cells();

    const board_parts<control>& parts_;
};

// The 4x4 spawner, held by the screen from its start.
class control_square final : public board_spawner<control> {
public:
    TF_KIND("control_square")

    double extra_count = 0;  // during a spawn: tiles to add beyond the first; 0 between spawns

    TF_FIELDS((x1, spawn_due), (x3, tile_value), (word, extra_count))

protected:
    // One per unoccupied cell, at most the global `max_extra_tiles`.
    double extra_tiles(control& board) override;
    // Reports the move to the challenge controller, if the board has one.
    void spawned(control& board) override;
};

}  // namespace tf
