/*
 * Describes a one-screen game to the engine and plays it. The description's start hook registers
 * and opens the screen, which creates the lamp; the lamp then loads its stored count, and each
 * press that hits it flips its state, raises the count and updates the settings file.
 */
#include "tests/second_game/lamp.hpp"

#include <string>

#include "store/settings.hpp"

namespace tf::second {
namespace {

enum class Layer { Room };

constexpr std::string_view kFont = "fnt_count";
constexpr std::string_view kFonts[] = {kFont};
constexpr std::string_view kFiles[] = {kFile};
constexpr std::string_view kScreens[] = {kScreen};
constexpr SpokenScreen kSpoken[] = {{kScreen, "Lamp room"}};

void start_on(Runtime& rt, std::string_view screen) {
    // The screen must be registered before it is opened below; (240, 300) is the middle of the 480
    // by 600 canvas.
    rt.add_screen(std::string(kScreen), [](Runtime& r) { r.create<lamp>(240, 300, Layer::Room); });
    rt.set_font(kFont);
    rt.open_screen(screen);
}

constexpr GameDescription kGame{
    .name = "Lamp",
    .program = "lamp",
    .application_id = "dev.twofold.examples.Lamp",
    .save_folder = "lamp",
    .variable_prefix = "LAMP_",
    .icon = "icon.svg",
    .summary = "A lamp to switch on and off; it counts the taps.\n",
    .progress = "the taps",
    .settings_files = kFiles,
    .licence = "MIT",
    .canvas = {480, 600, {0x20, 0x24, 0x30}},
    .fonts = kFonts,
    .scales = {},
    .spoken_screens = kSpoken,
    .tagline = "A lamp that counts its taps.",
    .read_aloud = "",  // it has no speech
    .upright_hint = "Turn the screen upright for a larger lamp",
    .ready_sounds = {},
    .start = [](Runtime& rt) { start_on(rt, kScreen); },
    .screens = kScreens,
    .start_on = start_on,
    .score = [](const Runtime& rt) {
        const lamp* l = rt.first<lamp>();
        // With no lamp alive the score is 0.
        return l ? l->taps : 0;
    },
};

}  // namespace

void lamp::on_create() {
    sprite = "spr_lamp";
    taps = open_settings(rt(), kFile).read("lamp", "taps", 0);
}

void lamp::on_update() {
    const Pointer& p = rt().pointer();
    if (!p.pressed || !rt().hit(*this, p.x, p.y)) return;
    lit = 1 - lit;
    taps += 1;
    IniFile f = open_settings(rt(), kFile);
    // Passes the increment, not the total held in taps.
    f.add("lamp", "taps", 1);
}

void lamp::on_draw() {
    // Set before draw_self, so the picture follows lit: 0 or 1.
    image_index = lit;
    draw_self();
    // The cast drops the decimals: 3 shows as "3", not "3.000000".
    rt().draw_text(220, 480, std::to_string(static_cast<long long>(taps)));
}

const GameDescription& game() { return kGame; }

}  // namespace tf::second
