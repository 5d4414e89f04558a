#include "menu/music_button.hpp"

#include "ui/button.hpp"
#include "menu/menu.hpp"
#include "music/music.hpp"
#include "store/game_files.hpp"

namespace tf {
namespace {

// The redraw below ends only because there is a track other than the
// previous one to land on.
static_assert(kTrackCount > 1, "the music button needs at least two tracks to switch between");

}  // namespace

void button_music::on_create() {
    sprite = "spr_game_ui4";
    pressed = 0;
    leaving = 0;
    timer = 0;
    rt().rng().seed_from_clock();
    {
        IniFile f = open_settings(rt(), kMusicFile);
        track = read_setting(f, kTrackKey);
    }
    start_music_if_silent(rt(), track);
    previous_track = 0;
}

void button_music::on_update() {
    if (leaving == 1) {
        x -= 10;
        if (x <= -100) {
            rt().remove(this);
            return;
        }
    }

    // The menu never holds a slide or a challenge controller, so these two
    // asks are false here; they stay because the button's rule names them.
    // Asked by kind name, so the menu needs nothing of the boards below it.
    if (pressed_on(*this) && pressed == 0 && !rt().exists_kind("image_square") &&
        !rt().exists_kind("control_play")) {
        rt().play("snd_skr1");
        do {
            track = static_cast<double>(rt().rng().whole(0, kTrackCount - 1));
        } while (track == previous_track);
        previous_track = track;
        {
            IniFile f = open_settings(rt(), kMusicFile);
            write_setting(f, kTrackKey, track);
        }
        for (int t = 0; t < kTrackCount; ++t) rt().stop(track_name(t));
        rt().loop(track_name(track));
        pressed = 1;
    }

    menu_cooldown(pressed, timer);
}

void button_music::on_draw() {
    Runtime& r = rt();
    draw_button(*this, {.shadow = "spr_game_ui5", .face = "spr_game_ui4", .frame = pressed});
    r.draw({.sprite = "spr_game_ui17", .x = x, .y = y});
    if (track == kNoTrackChosen) r.draw({.sprite = "spr_game_music", .x = x + 300, .y = y});
}

}  // namespace tf
