#include "menu/menu.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/colours.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"
#include "ui/button.hpp"
#include "menu/custom.hpp"
#include "menu/music_button.hpp"
#include "store/game_files.hpp"
#include "ui/fade.hpp"

namespace tf {
namespace {

constexpr double kRestX = 320;      // where game_buttons rest
constexpr double kGoneX = -100;     // where sliding-out buttons are removed
constexpr double kBackRestX = 120;  // where the back button rests
constexpr double kLeftRestX = 170;  // where the challenge panel's columns rest
constexpr double kRightRestX = 470;

// The challenge panel's rows: the buttons of `levels` levels and the random
// one, two a row, spread from the first row down to the last row the back
// button leaves room for (240 apart while three rows or fewer fit).
constexpr double kPickerFirstY = 300, kPickerLastY = 780, kPickerSpacing = 240;
constexpr double kPickerButtonHeight = 150;  // spr_game_ui7
constexpr int picker_rows(int levels) { return (levels + 2) / 2; }
constexpr double picker_row_y(int row, int rows) {
    const double spacing = rows > 1 ? std::min(kPickerSpacing, (kPickerLastY - kPickerFirstY) / (rows - 1)) : 0;
    return kPickerFirstY + spacing * row;
}
static_assert(picker_row_y(1, picker_rows(kMaxLevels)) - kPickerFirstY >= kPickerButtonHeight,
              "kMaxLevels levels do not fit the challenge panel: its buttons would overlap");

// A value of the custom panel as the player reads it.
std::string whole_text(double v) { return std::to_string(static_cast<long long>(std::floor(v))); }


void show_arrows(Runtime& rt) {
    for (game_button1* a : rt.find<game_button1>()) a->shown = 1;
}

}  // namespace

bool menu_tap(const Entity& button, double pressed, double alpha) {
    return pressed_on(button) && pressed == 0 && alpha == 1 && !button.rt().exists<game4_room>();
}

bool menu_cooldown(double& pressed, double& timer) {
    if (pressed != 1) return false;
    timer += 1;
    if (timer <= kCooldown) return false;
    pressed = 0;
    timer = 0;
    return true;
}

void menu_click(Runtime& rt) { rt.play("snd_skr1"); }

// ---------------------------------------------------------------- game_control

void game_control::on_create() {
    rt().rng().seed_from_clock();
    for (int i = 0; i < 3; ++i) {
        game_button* b = rt().create<game_button>(800, 400 + 260 * i, Layer::CellsAndButtons);
        b->code = i;  // kClassicButton, kCustomButton, kChallengesButton
    }
    globals(rt()).custom_size = 1;
    globals(rt()).custom_walls = 0;
    globals(rt()).custom_extra_tiles = 0;
    rt().create<button_music>(120, 1050, Layer::CellsAndButtons);
}

// ---------------------------------------------------------------- game_draw

void game_draw::on_draw() {
    // Several game_buttons stand at different places while one panel slides
    // out and the next slides in; the title follows the oldest of them, so it
    // stays hidden until the old panel's buttons are gone.
    const game_button* b = rt().first<game_button>();
    if (b && b->x >= kRestX) rt().draw({.sprite = "spr_game_ui15", .x = 320, .y = 200});
    // A game that cannot save says so where the player looks, not only on
    // stderr; the current font is left as the other entities set it.
    // The kind alone: the store's message is not copied on every frame.
    const Storage* storage = rt().storage();
    if (const auto problem = storage ? storage->shown_problem() : std::nullopt) {
        const std::string font = rt().font();
        rt().set_font("fnt_3");
        const char* note = *problem == SettingsProblem::Unlocked  ? kNoLockNote
                           : *problem == SettingsProblem::Waiting ? kWaitingNote
                                                                  : kNoSavingNote;
        rt().draw_text(kNoSavingNoteX, kNoSavingNoteY, note, kMidGrey, 0.8);
        rt().set_font(font);
    }
}

// ---------------------------------------------------------------- game_button

void game_button::on_create() {
    rt().rng().seed_from_clock();
    sprite = "spr_game_ui1";
    leaving = 0;
    code = 0;
    pressed = 0;
    timer = 0;
}

std::optional<TapTarget> game_button::tap_target() const {
    if (leaving != 0) return std::nullopt;  // leaving with its panel
    switch (static_cast<int>(code)) {
        case kClassicButton: return TapTarget{"Classic"};
        case kCustomButton: return TapTarget{"Custom game"};
        case kChallengesButton: return TapTarget{"Challenges"};
        case kBoard3x3Button: return TapTarget{"3 by 3"};
        case kBoard4x4Button: return TapTarget{"4 by 4"};
        case kSizeValue: return TapTarget{"Board size: 4 by 4"};
        case kWallsValue: return TapTarget{"Blocked cells: " + whole_text(globals(rt()).custom_walls)};
        case kExtraTilesValue: return TapTarget{"Extra tiles: " + whole_text(globals(rt()).custom_extra_tiles)};
        default: return TapTarget{"Button " + whole_text(code)};
    }
}

void game_button::on_update() {
    // Slide in and rest; a resting button tells the arrows to show.
    if (leaving == 0 && x > kRestX) x -= 15;
    if (leaving == 0 && x <= kRestX) {
        x = kRestX;
        show_arrows(rt());
    }
    if (code == kSizeValue && x == kRestX) show_arrows(rt());

    // Slide out, taking the music button along, and go.
    if (leaving == 1) {
        if (x > kGoneX) {
            x -= 15;
            for (button_music* m : rt().find<button_music>()) m->leaving = 1;
        }
        if (x <= kGoneX) {
            // A removed button takes no more taps.
            rt().remove(this);
            return;
        }
    }

    if (menu_tap(*this, pressed, image_alpha)) {
        menu_click(rt());
        act();
        pressed = 1;
    }
    menu_cooldown(pressed, timer);
}

void game_button::act() {
    Runtime& r = rt();
    auto leave_panel = [&r] {
        for (game_button* b : r.find<game_button>()) b->leaving = 1;
    };
    auto value_button = [&r](double at_y, double button_code) {
        r.create<game_button>(800, at_y, Layer::CellsAndButtons)->code = button_code;
    };

    switch (static_cast<int>(code)) {
        case kClassicButton:  // the size panel
            leave_panel();
            value_button(400, kBoard3x3Button);
            value_button(700, kBoard4x4Button);
            r.create<game_button3>(800, 1000, Layer::CellsAndButtons);
            break;
        case kCustomButton:  // the custom panel
            leave_panel();
            value_button(400, kSizeValue);
            value_button(600, kWallsValue);
            value_button(800, kExtraTilesValue);
            r.create<game_button2>(800, 1000, Layer::CellsAndButtons);
            r.create<game_button3>(800, 1000, Layer::CellsAndButtons);
            for (int i = 0; i < 3; ++i) {
                for (int n = 0; n < 2; ++n) {
                    game_button1* a = r.create<game_button1>(100 + 430 * n, 400 + 200 * i, Layer::CellsAndButtons);
                    a->increases = n;
                    a->row = i;
                }
            }
            break;
        case kChallengesButton: {  // the challenge panel
            leave_panel();
            r.create<game_button3>(800, 1000, Layer::CellsAndButtons);
            // A button per level and the random one (code: the number of
            // levels), in two columns, the left one first; each code is also
            // the frame of its label. Five levels make three rows.
            const game_control* menu = r.first<game_control>();
            const int levels = menu ? menu->parts().levels : 0;
            const int rows = picker_rows(levels);
            for (int i = 0; i < rows; ++i) {
                for (int n = 0; n < 2; ++n) {
                    const int level_code = i + rows * n;
                    if (level_code > levels) continue;
                    game_button4* b = r.create<game_button4>(800, picker_row_y(i, rows), Layer::CellsAndButtons, levels);
                    b->code = level_code;
                    b->column = n;
                }
            }
            break;
        }
        case kBoard3x3Button: {  // "3*3"
            r.create<game_room3>(320, 600, Layer::Fades);
            write_board_choice(r, {.size = kBoard3x3});
            break;
        }
        case kBoard4x4Button: {  // "4*4"
            r.create<game_room4>(320, 600, Layer::Fades);
            write_board_choice(r, {.size = kBoard4x4});
            break;
        }
        default:  // the custom panel's value buttons only click and press
            break;
    }
}

void game_button::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui2", .face = "spr_game_ui1", .frame = pressed, .shadow_alpha = image_alpha,
                        .face_alpha = image_alpha});
    const int caption = static_cast<int>(code);
    if (caption == kClassicButton || caption == kCustomButton || caption == kChallengesButton) {
        static constexpr const char* captions[] = {"spr_game_ui10", "spr_game_ui11", "spr_game_ui12"};
        r.draw({.sprite = captions[caption], .x = x, .y = y, .alpha = image_alpha});
    } else if (caption == kBoard3x3Button || caption == kBoard4x4Button || caption == kSizeValue) {
        r.set_font("fnt");
        r.draw_text(x - 30, y - 20, caption == kBoard3x3Button ? "3*3" : "4*4");
    } else if (caption == kWallsValue || caption == kExtraTilesValue) {
        r.set_font("fnt");
        r.draw_text(x - 5, y - 20, whole_text(caption == kWallsValue ? globals(r).custom_walls : globals(r).custom_extra_tiles));
    }
}

// ---------------------------------------------------------------- game_button3

void game_button3::on_create() {
    sprite = "spr_game_ui7";
    pressed = 0;
    timer = 0;
}

void game_button3::on_update() {
    if (x > kBackRestX) x -= 20;
    if (x <= kBackRestX) x = kBackRestX;

    if (menu_tap(*this, pressed, image_alpha)) {
        menu_click(rt());
        pressed = 1;
    }
    // Stays pressed; from the 15th update after the tap every update starts
    // another fade, until the first of them reopens the menu.
    if (pressed == 1) {
        timer += 1;
        if (timer > 15) {
            rt().create<game4_room>(320, 640, Layer::Fades);
            globals(rt()).music_started = 1;
        }
    }
}

void game_button3::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui8", .face = "spr_game_ui7", .frame = pressed, .shadow_alpha = image_alpha,
                        .face_alpha = image_alpha});
    r.draw({.sprite = "spr_game_ui13", .x = x, .y = y, .alpha = image_alpha});
}

// ---------------------------------------------------------------- game_button4

void game_button4::on_create() {
    sprite = "spr_game_ui7";
    column = 0;
    code = 0;
    pressed = 0;
    timer = 0;
    random_level = static_cast<double>(rt().rng().whole(1, levels_));
}

std::optional<TapTarget> game_button4::tap_target() const {
    if (code == levels_) return TapTarget{"Random level"};
    const game_control* menu = rt().first<game_control>();
    const auto at = static_cast<std::size_t>(code);
    if (menu && code >= 0 && at < menu->parts().titles.size()) return TapTarget{std::string(menu->parts().titles[at])};
    return TapTarget{"Level " + whole_text(code + 1)};
}

double game_button4::level() const { return code == levels_ ? random_level : code + 1; }

void game_button4::on_update() {
    Runtime& r = rt();
    // 1. Slide in by column.
    if (column == 1) {
        if (x > kRightRestX) x -= 10;
        if (x <= kRightRestX) x = kRightRestX;
    } else {
        if (x > kLeftRestX) x -= 20;
        if (x <= kLeftRestX) x = kLeftRestX;
    }
    // 2. Tap: the level goes into type.ini with no custom options, and a
    // fade opens the board. A second button tapped during the fade writes
    // again, so the board starts with the level written last.
    if (menu_tap(*this, pressed, image_alpha)) {
        menu_click(r);
        pressed = 1;
        write_board_choice(r, {.size = kBoard4x4, .level = level()});
        r.create<game_room4>(320, 600, Layer::Fades);
    }
    // 3. Pressed for good; the track counts as started from the 15th update on.
    if (pressed == 1) {
        timer += 1;
        if (timer > 15) globals(r).music_started = 1;
    }
}

void game_button4::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui8", .face = "spr_game_ui7", .frame = pressed, .shadow_alpha = image_alpha,
                        .face_alpha = image_alpha});
    r.draw({.sprite = "spr_game_ui16", .frame = code, .x = x, .y = y, .alpha = image_alpha});
}

}  // namespace tf
