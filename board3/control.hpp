// The 3x3 board: its controller `game3_control`, slide animation
// `game3_image_square` and spawner `game3_control_square`, over the code the
// 4x4 board shares (board/board.hpp, board4/slide.hpp, board/spawner.hpp).
#pragma once

#include "board3/cell.hpp"
#include "board/board.hpp"
#include "board/slide.hpp"
#include "board/spawner.hpp"

namespace tf {

class game3_image_square;
class game3_control_square;

// The 3x3 board's kinds and numbers.
struct board3_traits {
    using cell = game3_square;
    using slide = game3_image_square;
    using spawner = game3_control_square;
    static constexpr int cells = 9;
    static constexpr const BoardGeometry& geometry = kBoard3;
};

// Set-up as on the 4x4 board without settings, blocked cells or challenge.
class game3_control final : public board_control<board3_traits> {
public:
    TF_KIND("game3_control")

    // Created by the set-up and living as long as the screen.
    Entity* home = nullptr;

    explicit game3_control(const board_parts<game3_control>& parts) : parts_(parts) {}

    void on_create() override;
    TF_FIELDS((x4, swipe_phase), pressed_x, pressed_y, released_x, released_y, distance_x, distance_y,
              (move1, travelled1), (move2, travelled2), (used1, end_merges))

private:
    const board_parts<game3_control>& parts_;
};

class game3_image_square final : public slide_animation<game3_square, 9> {
public:
    TF_KIND("game3_image_square")
    using slide_animation::slide_animation;
};

// One tile after every move that moved a tile.
class game3_control_square final : public board_spawner<game3_control> {
public:
    TF_KIND("game3_control_square")
    TF_FIELDS((x1, spawn_due), (x3, tile_value))
};

}  // namespace tf
