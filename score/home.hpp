// The home buttons `button` (4x4) and `game3_button` (3x3), created by the
// board controllers at (350, 160) on `Layer::CellsAndButtons`. Their image
// `spr_bg11` is the tap area. One tap, accepted at any time (also during a
// slide or while the game-over panel is open), grants the home coins and
// fades to the menu; the button then stays pressed until the screen changes.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

class home_button : public Entity {
public:
    double used = 0;   // 0 ready, 1 used; also the frame of its two-frame images
    double coins = 0;  // the stored coins when the board started

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    std::optional<TapTarget> tap_target() const override { return TapTarget{"Home", TargetRole::Back}; }
    TF_FIELDS((x1, used), (gold, coins))
};

class button final : public home_button {
public:
    TF_KIND("button")
};

class game3_button final : public home_button {
public:
    TF_KIND("game3_button")
};

}  // namespace tf
