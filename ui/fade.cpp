#include "ui/fade.hpp"

namespace tf {

void fade::on_update() {
    timer += 1;
    // 0.1 + 0.03 per update, in hundredths: summed as written it lands a
    // hair below 1 on the 30th update, which must already draw opaque.
    alpha = (10 + 3 * timer) / 100;
    if (alpha > 1.5) rt().open_screen(target());
}

void fade::on_draw() { rt().draw({.sprite = "spr_fade", .x = x, .y = y, .alpha = alpha > 1 ? 1 : alpha}); }

}  // namespace tf
