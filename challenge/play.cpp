#include "challenge/play.hpp"

#include <cmath>

#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "game/colours.hpp"
#include "game/globals.hpp"
#include "store/game_files.hpp"

namespace tf {
double challenge_level(double stored) { return find_level(stored) ? stored : 0; }

const EffectAnimation* effect_animation(double code) {
    // Code 0 must leave before the search, since a row without an animation may carry that same
    // code and would match.
    if (code == kAnimNone) return nullptr;
    for (const Level& l : levels())
        if (l.animation.code == code) return &l.animation;
    return nullptr;
}

double animation_frame(double timer, double divisor, int frames) {
    // With timer 5 and divisor 2 this is floor(3.0) = 3, which a three-frame image holds at 2. A
    // frame count of 0 sets no upper limit.
    const double f = std::floor(timer / divisor + 0.5);
    if (frames > 0 && f > frames - 1) return frames - 1;
    return f < 0 ? 0 : f;
}

std::string_view banner_image(double level) {
    const Level* l = find_level(level);
    return l ? l->banner : std::string_view{};
}

void count_move(Runtime& rt) {
    if (control_play* play = rt.first<control_play>()) {
        play->moves += 1;
        play->effect_due = 1;
    }
}

bool control_play::change_due() const {
    const Level* level = find_level(globals(rt()).challenge_level);
    if (!level) return false;
    const bool renewal = renewal_due == 1 || moves >= period;  // latched on the controller's next update
    const bool effect = level->after_move && effect_due == 1;  // level 1 leaves effect_due raised, with no effect
    return renewal || effect;
}

bool control_play::find_board() {
    if (have_cells_) return true;
    const control* board = rt().first<control>();
    if (!board) return false;
    // A board with a cell still unset counts as not found, and the next update asks again.
    for (const square* c : board->cells)
        if (!c) return false;
    cells_ = board->cells;
    // The pointers are not looked up again, so the squares must live as long as this controller
    // uses them.
    have_cells_ = true;
    return true;
}

void control_play::on_create() {
    Runtime& r = rt();
    r.rng().seed_from_clock();
    renewal_due = moves = effect_due = animation = timer = wind_taken = 0;
    wind_value1 = wind_value2 = wind_value3 = 0;
    portal1_value = portal1_taken = portal2_value = portal2_taken = 0;
    frozen1 = frozen2 = kNoCell;
    wind_cell1 = wind_cell2 = wind_cell3 = kNoCell;
    {
        IniFile f = open_settings(r, kBoardFile);
        globals(r).challenge_level = challenge_level(read_setting(f, kLevelKey));
    }
    // An ordinary board, or a stored value that names no level: no
    // controller, so undo works and nothing below applies.
    if (globals(r).challenge_level == 0) {
        r.remove(this);
        return;
    }
    const Level& level = *find_level(globals(r).challenge_level);
    period = static_cast<double>(r.rng().whole(static_cast<long long>(level.period_min),
                                           static_cast<long long>(level.period_max)));
    if (level.markings == Markings::Pair) draw_portals(*this, r.rng());
    else if (level.markings == Markings::Triple) draw_triple_on_creation(*this, r.rng());
    // The board controller creates this after its cells; the marks wait for
    // them otherwise.
    marks_due_ = level.markings != Markings::None;
    if (find_board() && marks_due_) {
        mark_cells(*this, cells_, globals(r).challenge_level);
        marks_due_ = false;
    }
}

void control_play::renew() {
    Runtime& r = rt();
    const Level* level = find_level(globals(r).challenge_level);
    if (!level) return;
    if (level->renewal) {  // starts the next period itself
        level->renewal(*this, cells_, r.rng());
        return;
    }
    if (level->markings == Markings::Pair) draw_portals(*this, r.rng());
    else if (level->markings == Markings::Triple) draw_triple_on_renewal(*this, r.rng());
    mark_cells(*this, cells_, globals(r).challenge_level);
    renewal_due = 0;
    period = static_cast<double>(
        r.rng().whole(static_cast<long long>(level->period_min), static_cast<long long>(level->period_max)));
    moves = 0;
}

void control_play::on_update() {
    Runtime& r = rt();
    if (!find_board()) return;
    if (marks_due_) {
        mark_cells(*this, cells_, globals(r).challenge_level);
        marks_due_ = false;
    }
    // 1. Latch.
    if (moves >= period && renewal_due == 0) renewal_due = 1;
    // 2. Renewal, once the board is still.
    if (renewal_due == 1 && !r.exists<image_square>()) renew();
    // 3. After-move effect (none on level 1, which leaves effect_due alone).
    if (effect_due == 1) after_move(*this, cells_, r.rng(), globals(r).challenge_level);
}

void control_play::on_draw() {
    Runtime& r = rt();
    // 1. The banner: frame 0 where the score panel's "High:" line will be,
    // frame 1 below it once points are scored.
    if (const std::string_view banner = banner_image(globals(r).challenge_level); !banner.empty()) {
        const bool scored = globals(r).score > 0;
        r.draw({.sprite = banner, .frame = scored ? 1.0 : 0.0, .x = 320, .y = scored ? 350.0 : 330.0,
                .colour = kTeal, .alpha = 0.4});
    }
    // 2. The effect animation.
    if (animation != kAnimNone) draw_animation();
}

void control_play::draw_animation() {
    Runtime& r = rt();
    const EffectAnimation* a = effect_animation(animation);
    if (!a) {  // no such animation: nothing runs
        animation = kAnimNone;
        timer = 0;
        return;
    }
    timer += 1;
    const SpriteInfo* info = r.sprites().find(a->image);
    const double frame = animation_frame(timer, a->divisor, info ? info->frames : 0);
    const double alpha = a->alpha0 - a->fade * timer;
    // Targets read from the fields on every frame; a cell named twice is drawn once.
    std::array<double, 3> targets{kNoCell, kNoCell, kNoCell};
    for (std::size_t k = 0; k < targets.size(); ++k)
        if (a->targets[k]) targets[k] = this->*a->targets[k];
    if (have_cells_) {
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const int i = slot_cell(targets[k]);
            if (i < 0) continue;
            bool seen = false;
            for (std::size_t j = 0; j < k; ++j) seen = seen || slot_cell(targets[j]) == i;
            if (seen) continue;
            const square& c = *cells_[i];
            if (a->occupied_only && c.occupied != 1) continue;
            r.draw({.sprite = a->image, .frame = frame, .x = c.x, .y = c.y, .alpha = alpha});
        }
    }
    // 3. The end.
    if (timer > a->end) {
        timer = 0;
        if (a->forget_targets)
            for (double control_play::*t : a->targets)
                if (t) this->*t = kNoCell;
        animation = kAnimNone;
    }
}

}  // namespace tf
