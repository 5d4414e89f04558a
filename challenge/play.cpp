#include "challenge/play.hpp"

#include <cmath>

#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "store/game_files.hpp"

namespace tf {
namespace {

constexpr EffectAnimation kAnimations[] = {
    {"spr_game_tp", 6, 0.5, 0, 29},       // 1 portals
    {"spr_game_ice1", 10, 0.9, 0.01, 59},  // 2 ice
    {"spr_game_fire", 7, 0.7, 0.01, 28},   // 3 fire
    {"spr_game_wind", 7, 0.7, 0.01, 34},   // 4 wind
    {"spr_game_same", 6, 0.7, 0.01, 34},   // 5 same-value merge
};

}  // namespace

double challenge_level(double stored) {
    if (stored >= 1 && stored <= 5 && stored == std::floor(stored)) return stored;
    return 0;
}

const EffectAnimation* effect_animation(double code) {
    if (code >= 1 && code <= 5 && code == std::floor(code)) return &kAnimations[static_cast<int>(code) - 1];
    return nullptr;
}

double animation_frame(double timer, double divisor, int frames) {
    const double f = std::floor(timer / divisor + 0.5);
    if (frames > 0 && f > frames - 1) return frames - 1;
    return f < 0 ? 0 : f;
}

std::string_view banner_image(double level) {
    static constexpr std::string_view images[] = {"spr_game_play", "spr_game_play1", "spr_game_play2",
                                                  "spr_game_play3", "spr_game_play4"};
    const double l = challenge_level(level);
    return l == 0 ? std::string_view{} : images[static_cast<int>(l) - 1];
}

void count_move(Runtime& rt) {
    if (control_play* play = rt.first<control_play>()) {
        play->x3 += 1;
        play->tped = 1;
    }
}

bool control_play::find_board() {
    if (have_cells_) return true;
    const control* board = rt().first<control>();
    if (!board) return false;
    for (const square* c : board->cells)
        if (!c) return false;
    cells_ = board->cells;
    have_cells_ = true;
    return true;
}

void control_play::on_create() {
    Runtime& r = rt();
    r.rng().seed_from_clock();
    x1 = x3 = tped = TP = timer = wind = 0;
    windnmb1 = windnmb2 = windnmb3 = 0;
    tp11 = tp12 = tp21 = tp22 = 0;
    ice1 = ice2 = 16;
    wind1 = wind2 = wind3 = 16;
    {
        IniFile f = open_settings(r, kBoardFile);
        r.g.play = challenge_level(read_setting(f, kLevelKey, 0));
    }
    // An ordinary board, or a stored value that names no level: no
    // controller, so undo works and nothing below applies.
    if (r.g.play == 0) {
        r.remove(this);
        return;
    }
    const double level = r.g.play;
    x2 = static_cast<double>(level == kLevelIce ? r.rng().whole(6, 8) : r.rng().whole(5, 8));
    if (level == kLevelPortals) draw_portals(*this, r.rng());
    else if (level >= kLevelFire) draw_triple_on_creation(*this, r.rng());
    // The board controller creates this after its cells; the marks wait for
    // them otherwise.
    marks_due_ = level >= kLevelPortals;
    if (find_board() && marks_due_) {
        mark_cells(*this, cells_, level);
        marks_due_ = false;
    }
}

void control_play::renew() {
    Runtime& r = rt();
    const double level = r.g.play;
    if (level == kLevelIce) {
        freeze(*this, cells_, r.rng());
        return;
    }
    if (level == kLevelPortals) draw_portals(*this, r.rng());
    else draw_triple_on_renewal(*this, r.rng());
    mark_cells(*this, cells_, level);
    x1 = 0;
    x2 = static_cast<double>(r.rng().whole(5, 8));
    x3 = 0;
}

void control_play::on_update() {
    Runtime& r = rt();
    if (!find_board()) return;
    if (marks_due_) {
        mark_cells(*this, cells_, r.g.play);
        marks_due_ = false;
    }
    // 1. Latch.
    if (x3 >= x2 && x1 == 0) x1 = 1;
    // 2. Renewal, once the board is still.
    if (x1 == 1 && !r.exists<image_square>()) renew();
    // 3. After-move effect (none on level 1, which leaves tped alone).
    if (tped == 1) after_move(*this, cells_, r.rng(), r.g.play);
}

void control_play::on_draw() {
    Runtime& r = rt();
    // 1. The banner: frame 0 where the score panel's "High:" line will be,
    // frame 1 below it once points are scored.
    if (const std::string_view banner = banner_image(r.g.play); !banner.empty()) {
        const bool scored = r.g.nmb > 0;
        r.draw({.sprite = banner, .frame = scored ? 1.0 : 0.0, .x = 320, .y = scored ? 350.0 : 330.0,
                .colour = kTeal, .alpha = 0.4});
    }
    // 2. The effect animation.
    if (TP != kAnimNone) draw_animation();
}

void control_play::draw_animation() {
    Runtime& r = rt();
    const EffectAnimation* a = effect_animation(TP);
    if (!a) {  // no such animation: nothing runs
        TP = kAnimNone;
        timer = 0;
        return;
    }
    timer += 1;
    const SpriteInfo* info = r.sprites().find(a->image);
    const double frame = animation_frame(timer, a->divisor, info ? info->frames : 0);
    const double alpha = a->alpha0 - a->fade * timer;
    // Targets read from the fields on every frame; a cell named twice is drawn once.
    std::array<double, 3> targets{kNoCell, kNoCell, kNoCell};
    bool occupied_only = true;
    if (TP == kAnimPortals) {
        targets = {tp1, tp2, kNoCell};
        occupied_only = false;
    } else if (TP == kAnimIce) {
        targets = {ice1, ice2, kNoCell};
        occupied_only = false;
    } else if (TP == kAnimFire) {
        targets = {tp1, tp2, tp3};
    } else {
        targets = {wind1, wind2, wind3};
    }
    if (have_cells_) {
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const int i = slot_cell(targets[k]);
            if (i < 0) continue;
            bool seen = false;
            for (std::size_t j = 0; j < k; ++j) seen = seen || slot_cell(targets[j]) == i;
            if (seen) continue;
            const square& c = *cells_[i];
            if (occupied_only && c.x2 != 1) continue;
            r.draw({.sprite = a->image, .frame = frame, .x = c.x, .y = c.y, .alpha = alpha});
        }
    }
    // 3. The end.
    if (timer > a->end) {
        timer = 0;
        if (TP == kAnimIce) ice1 = ice2 = kNoCell;
        TP = kAnimNone;
    }
}

}  // namespace tf
