// The home buttons `button` (4x4) and `game3_button` (3x3), created by the
// board controllers at (350, 160) on "draw2". Their image `spr_bg11` is the
// tap area.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

class home_button : public Entity {
public:
    void on_create() override { sprite = "spr_bg11"; }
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
