// How every button of the game looks and takes a tap. A leaf of the game:
// the menus and the board's buttons alike use it.
//
// Look: a shadow image at (x + 10, y + 10) under a face whose frame is 0
// released and 1 pressed (a caption or icon, drawn by the button, goes on
// top). Tap: the pointer went down in this update on the button's own image;
// each button adds its own conditions and plays its click.
#pragma once

#include <string_view>

#include "engine/runtime.hpp"

namespace tf {

struct ButtonLook {
    std::string_view shadow;
    std::string_view face;
    double frame = 0;  // of the face: 0 released, 1 pressed
    double shadow_alpha = 1;
    double face_alpha = 1;
};

inline constexpr double kShadowOffset = 10;  // the shadow lies this far right and down
// A button with a cooldown counts its updates from the tap and takes taps
// again once the count passes this: pressed on the tap's update and the 14
// after it, ready from the 16th.
inline constexpr double kCooldown = 15;

void draw_button(const Entity& button, const ButtonLook& look);

// The pointer went down in this update on the button's own image.
bool pressed_on(const Entity& button);

}  // namespace tf
