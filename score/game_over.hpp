// The game-over panel `game4_ui`, shared by both boards: opened by the score
// panel when the board has ended, it fades in and slides down, and on its
// 600th update grants the end-of-board coins and opens a fresh 4x4 board.
// It takes no input; the undo button may close it before its time.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

class game4_ui final : public Entity {
public:
    TF_KIND("game4_ui")

    static constexpr double kShownFor = 600;  // updates before the next board opens
    static constexpr double kRestY = 740;

    double alpha = 0;  // drawing opacity; grows past 1 and is drawn opaque
    double timer = 0;  // updates since creation
    double coins = 0;  // the stored coins when the panel opened

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    TF_FIELDS(alpha, timer, (gold, coins))
};

}  // namespace tf
