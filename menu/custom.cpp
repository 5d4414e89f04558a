#include "menu/custom.hpp"

#include "game/globals.hpp"
#include "game/screens.hpp"
#include "ui/button.hpp"
#include "menu/menu.hpp"
#include "store/game_files.hpp"

namespace tf {
namespace {

// One step of a custom value, kept within 0 to 4; at a bound the tap only
// clicks and presses.
void step_value(double& value, bool up) {
    if (up && value >= 0 && value <= 3) value += 1;
    if (!up && value >= 1 && value <= 4) value -= 1;
}

}  // namespace

// ---------------------------------------------------------------- game_button1

void game_button1::on_create() {
    sprite = "spr_game_ui4";
    increases = 0;
    shown = 0;
    row = 0;
    pressed = 0;
    timer = 0;
    alpha = 0;
}

std::optional<TapTarget> game_button1::tap_target() const {
    if (shown != 1) return std::nullopt;  // hidden until the value buttons rest
    static constexpr const char* kNames[3][2] = {{"Smaller board", "Larger board"},
                                                 {"Fewer blocked cells", "More blocked cells"},
                                                 {"Fewer extra tiles", "More extra tiles"}};
    const int at = row >= 0 && row <= 2 ? static_cast<int>(row) : 0;
    return TapTarget{kNames[at][increases == 0 ? 0 : 1]};
}

void game_button1::on_update() {
    if (shown == 0) alpha = 0;
    if (shown == 1 && alpha < 1) {
        // Ten steps of 0.1 add up to a hair below 1 in binary; take that as
        // fully shown, so the fade lasts ten updates and the tap test's
        // "exactly 1" is met.
        alpha += 0.1;
        if (alpha > 1 - 1e-9) alpha = 1;
    }

    if (menu_tap(*this, pressed, alpha)) {
        menu_click(rt());
        if (row == kWallsRow) step_value(globals(rt()).custom_walls, increases == 1);
        if (row == kExtraTilesRow) step_value(globals(rt()).custom_extra_tiles, increases == 1);
        pressed = 1;
    }
    menu_cooldown(pressed, timer);
}

void game_button1::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui5", .face = "spr_game_ui4", .frame = pressed, .shadow_alpha = alpha,
                        .face_alpha = alpha});
    r.draw({.sprite = "spr_game_ui6", .x = x, .y = y, .xscale = increases == 1 ? 1.0 : -1.0, .alpha = alpha});
    if (increases == 0) {
        static constexpr const char* labels[] = {"spr_game_word1", "spr_game_word3", "spr_game_word5"};
        const int at = row == 1 ? 1 : row == 2 ? 2 : 0;
        r.draw({.sprite = labels[at], .x = x + 225, .y = y - 70, .alpha = alpha});
    }
}

// ---------------------------------------------------------------- game_button2

void game_button2::on_create() {
    sprite = "spr_game_ui7";
    pressed = 0;
    timer = 0;
}

void game_button2::on_update() {
    if (x > 520) x -= 10;
    if (x <= 520) x = 520;

    if (menu_tap(*this, pressed, image_alpha)) {
        menu_click(rt());
        pressed = 1;
    }
    // The values are taken when the cooldown ends, so arrow taps made during
    // it still count.
    if (menu_cooldown(pressed, timer)) {
        write_board_choice(rt(), {.size = kBoard4x4, .blocked = globals(rt()).custom_walls, .extra_tiles = globals(rt()).custom_extra_tiles});
        rt().open_screen(kBoard4Screen);
    }
}

void game_button2::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui8", .face = "spr_game_ui7", .frame = pressed, .shadow_alpha = image_alpha,
                        .face_alpha = image_alpha});
    r.set_font("fnt_4");
    r.draw_text(x - 35, y - 25, "GO!");
}

}  // namespace tf
