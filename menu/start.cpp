#include "menu/start.hpp"

#include "store/settings.hpp"

namespace tf {

void start::on_create() {
    {
        IniFile f = open_settings(rt(), "type.ini");
        x1 = f.read("type", "type", 0);
    }
    timer = 0;
    rt().g.sound = 0;  // no background track has been started in this run
}

void start::on_update() {
    timer += 1;
    if (timer > 60) {
        if (x1 == 1) rt().open_screen("rm_game_3");
        else if (x1 == 2) rt().open_screen("rm_game_4");
        else rt().open_screen("rm_game");
    }
}

void start::on_draw() { rt().draw({.sprite = "spr_start", .x = 320, .y = 568}); }

}  // namespace tf
