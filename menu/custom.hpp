// The custom panel's own buttons: the arrows that set the blocked cells
// (global `custom_walls`) and the extra tiles per spawn (global `custom_extra_tiles`), and "GO!".
#pragma once

#include "engine/runtime.hpp"

namespace tf {

// Arrow button of one row: invisible until the value buttons come to rest,
// then fades in over ten updates and takes taps only when fully shown.
class game_button1 : public Entity {
public:
    TF_KIND("game_button1")
    double increases = 0;  // 0 left (decrease), 1 right (increase)
    double shown = 0;      // 1 once told to show; never set back
    double row = 0;        // row: 0 board size, 1 blocked cells, 2 extra tiles
    double pressed = 0;    // 1 pressed (cooldown); frame of the face
    double timer = 0;      // cooldown counter
    double alpha = 0;      // opacity of everything it draws

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override;  // once told to show
    TF_FIELDS((x1, increases), (x2, shown), (x3, row), (x4, pressed), timer, alpha)

    // Codes of `row`.
    static constexpr int kSizeRow = 0, kWallsRow = 1, kExtraTilesRow = 2;
};

// "GO!": at the end of its cooldown stores the custom choice and opens the
// 4x4 board at once, without a fade.
class game_button2 : public Entity {
public:
    TF_KIND("game_button2")
    double pressed = 0;  // 1 pressed (cooldown); frame of the face
    double timer = 0;    // cooldown counter

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override { return TapTarget{"Start the custom game"}; }
    TF_FIELDS((x4, pressed), timer)
};

}  // namespace tf
