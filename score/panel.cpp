#include "score/panel.hpp"

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board4/cell.hpp"
#include "challenge/play.hpp"
#include "game/colours.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"
#include "score/game_over.hpp"
#include "store/game_files.hpp"

namespace tf {

void score_panel::start(std::optional<BestSlot> slot) {
    Runtime& r = rt();
    globals(r).score = 0;
    slot_ = slot;
    IniFile f = open_settings(r, kTopFile);
    // A level that selects no slot starts from 0 and keeps its best for this
    // board alone, so it never overwrites another mode's best.
    best = slot_ ? read_setting(f, *slot_) : 0;
    coins = read_setting(f, kCoinsKey);
    score_shift = 0;
    end_latch = kWatching;
}

void score_panel::on_update() {
    Runtime& r = rt();
    const double score = globals(r).score;
    // 1. A new best is stored the moment it is reached.
    if (score > best) {
        best = score;
        if (slot_) {
            IniFile f = open_settings(r, kTopFile);
            raise_setting(f, *slot_, best);  // never below what another copy stored
        }
    }
    // 2. Coin floor, for the panel's copy only.
    if (coins <= 0) coins = 0;
    // 3. Digit shift.
    score_shift = digit_shift(score);
    // 4. End of the board.
    if (end_latch == kWatching && board_has_ended()) end_latch = kJustEnded;
    if (end_latch == kJustEnded) {
        globals(r).move_phase = kMoveResolved;
        r.create<game4_ui>(320, 500, Layer::Overlays);
        end_latch = kGameOverOpened;
    }
}

void score_panel::on_draw() {
    Runtime& r = rt();
    r.draw({.sprite = "spr_bg1", .x = 320, .y = 740});
    for (int n = 0; n < slots_.side; ++n)
        for (int i = 0; i < slots_.side; ++i)
            r.draw({.sprite = "spr_bg2", .x = slots_.x0 + slots_.pitch * i, .y = slots_.y0 + slots_.pitch * n,
                    .xscale = slots_.scale, .yscale = slots_.scale});
    r.draw({.sprite = "spr_bg22", .x = 435, .y = -30, .alpha = 0.5});
    r.draw({.sprite = "spr_bg23", .x = 430, .y = -30});
    r.draw({.sprite = "spr_bg22", .x = 150, .y = 35, .yscale = 0.5, .alpha = 0.5});
    r.draw({.sprite = "spr_bg23", .x = 145, .y = 20, .yscale = 0.5});
    r.draw({.sprite = "spr_bg17", .x = 150, .y = 130, .yscale = 0.5, .alpha = 0.5});
    r.draw({.sprite = "spr_bg9", .x = 140, .y = 120, .yscale = 0.5});
    r.draw({.sprite = "spr_bg21", .x = 145, .y = 120, .colour = kTeal, .alpha = 0.4});
    r.set_font("fnt_5");
    r.draw_text(133 - 15 * score_shift, 125, value_text(globals(r).score), kTeal, 0.4);
    r.draw({.sprite = "spr_bg18", .x = 440, .y = 85, .alpha = 0.5});
    r.draw({.sprite = "spr_bg10", .x = 430, .y = 75});
    r.draw({.sprite = "spr_bg20", .x = 430, .y = 75, .colour = kTeal, .alpha = 0.4});
    r.set_font("fnt_2");
    r.draw_text(420, 61, value_text(coins), kTeal, 0.4);
    if (best_line_shown()) {
        r.set_font("fnt_1");
        r.draw_text(80, 330, "High:", kMidGrey, 0.2);
        r.draw_text(270, 330, value_text(best), kMidGrey, 0.2);
    }
}

void draw::on_create() {
    Runtime& r = rt();
    double stored = 0;
    {
        IniFile f = open_settings(r, kBoardFile);
        stored = read_setting(f, kLevelKey);
    }
    // The same reading as the challenge controller's: a value that names no
    // level is an ordinary board. Its best is kept for this board alone, so
    // a damaged file never writes into a stored best.
    globals(r).challenge_level = challenge_level(stored);
    start(globals(r).challenge_level == stored ? best_slot_4x4(globals(r).challenge_level) : std::nullopt);
    find_board();
}

bool draw::change_due() {
    const control_play* play = rt().first<control_play>();
    return play && play->change_due();
}

// A challenge board shows its best only once the first points are scored.
bool draw::best_line_shown() const { return globals(rt()).score > 0 || globals(rt()).challenge_level == 0; }

void game3_draw::on_create() {
    start(kBestSlot3x3);
    find_board();
}

}  // namespace tf
