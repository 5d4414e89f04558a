/*
 * Draws buttons and hit-tests presses through the entity's runtime, keeping no state here.
 */
#include "ui/button.hpp"

namespace tf {

void draw_button(const Entity& b, const ButtonLook& look) {
    Runtime& r = b.rt();
    // Goes first so that the face lands on top of it.
    r.draw({.sprite = look.shadow, .x = b.x + kShadowOffset, .y = b.y + kShadowOffset, .alpha = look.shadow_alpha});
    r.draw({.sprite = look.face, .frame = look.frame, .x = b.x, .y = b.y, .alpha = look.face_alpha});
}

bool pressed_on(const Entity& b) {
    const Runtime& r = b.rt();
    const Pointer& p = r.pointer();
    // Without a press, the short circuit skips the hit test.
    return p.pressed && r.hit(b, p.press_x, p.press_y);
}

}  // namespace tf
