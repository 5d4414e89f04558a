/*
 * Reads the stored board size once on creation, counts updates under a still image, then picks the
 * next screen from that value.
 */
#include "menu/start.hpp"

#include "game/globals.hpp"
#include "game/screens.hpp"
#include "store/game_files.hpp"

namespace tf {

void start::on_create() {
    {
        IniFile f = open_settings(rt(), kBoardFile);
        board_type = read_setting(f, kBoardSizeKey);
    }
    timer = 0;
    globals(rt()).music_started = 0;  // no background track has been started in this run
}

void start::on_update() {
    timer += 1;
    // Strictly greater, so updates 1 to 60 only count and the 61st opens a screen.
    if (timer > 60) {
        if (board_type == kBoard3x3) rt().open_screen(kBoard3Screen);
        else if (board_type == kBoard4x4) rt().open_screen(kBoard4Screen);
        else rt().open_screen(kMenuScreen);
    }
}

void start::on_draw() { rt().draw({.sprite = "spr_start", .x = 320, .y = 568}); }

}  // namespace tf
