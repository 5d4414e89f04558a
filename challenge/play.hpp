// The challenge controller `control_play` of the 4x4 board. It reads the
// challenge level on creation and removes itself at once on an ordinary
// board. On a level it places the markings, counts the moves the spawner
// reports, renews the markings when its period is complete and runs the
// level's effect after every counted move (challenge/effects.hpp), as its
// row of the level table (challenge/levels.hpp) says; its draw step shows the
// level's banner and the effect animations.
//
// One update runs, in this order: the latch (`moves` reached the period),
// the renewal once no slide animation exists, the after-move effect on
// `effect_due`. So the counted move that completes a period acts on the new markings.
#pragma once

#include <array>
#include <string_view>

#include "challenge/effects.hpp"
#include "challenge/levels.hpp"
#include "engine/runtime.hpp"

namespace tf {

class control;

// The level that a stored "play" value names: the number of a row of the
// level table (1 to 5), or 0 (an ordinary board) for anything else, such as
// 7 or 2.5 in a hand-edited file. The controller and the score panel read the
// value through this, so they agree on one board.
double challenge_level(double stored);

// The animation of a code (its level's), or nullptr for 0 and anything unknown.
const EffectAnimation* effect_animation(double code);

// The frame drawn at `timer`: the nearest whole number to timer / divisor,
// a half going up, held at the image's last frame (frames - 1) beyond it.
double animation_frame(double timer, double divisor, int frames);

// The level banner's image, or "" for a value that names no level.
std::string_view banner_image(double level);

// The spawner's report of a counted move to the running challenge controller,
// if there is one.
void count_move(Runtime& rt);

class control_play final : public Entity {
public:
    TF_KIND("control_play")

    double moves = 0;        // counted moves since creation or the last renewal (the spawner adds 1 per move)
    double period = 0;       // counted moves between renewals
    double renewal_due = 0;  // renewal latch: 1 due, waiting for the board to be still
    double effect_due = 0;   // after-move signal raised by the spawner
    double slot1 = 0, slot2 = 0, slot3 = 0;       // marking slots: cell indices, kNoCell none
    double markings_drawn = 0;                    // markings drawn at the latest placement
    double frozen1 = kNoCell, frozen2 = kNoCell;  // cells frozen at the latest renewal
    double portal1_value = 0, portal2_value = 0;  // values taken from the two portals
    double portal1_taken = 0, portal2_taken = 0;  // whether a tile was taken from each portal
    double wind_taken = 0;                        // a tile was taken from the slot's cell
    double wind_value1 = 0, wind_value2 = 0, wind_value3 = 0;  // values taken per slot
    double wind_cell1 = kNoCell, wind_cell2 = kNoCell, wind_cell3 = kNoCell;  // landing / partner cells per slot
    double animation = 0;  // effect animation code (kAnim...)
    double timer = 0;  // animation frame counter

    void on_create() override;
    void on_update() override;
    void on_draw() override;
    TF_FIELDS((x3, moves), (x2, period), (x1, renewal_due), (tped, effect_due), (tp1, slot1), (tp2, slot2),
              (tp3, slot3), (n1, markings_drawn), (ice1, frozen1), (ice2, frozen2), (tp11, portal1_value),
              (tp12, portal1_taken), (tp21, portal2_value), (tp22, portal2_taken), (wind, wind_taken),
              (windnmb1, wind_value1), (windnmb2, wind_value2), (windnmb3, wind_value3), (wind1, wind_cell1),
              (wind2, wind_cell2), (wind3, wind_cell3), (TP, animation), timer)

    // The renewal or the after-move effect of the last counted move has not
    // run yet, so the board may still change before the next move. Nothing
    // else on any level changes the board without a counted move: renewals
    // come after a period of counted moves and effects after each one. So
    // once this is false, a board that no swipe changes stays as it is.
    bool change_due() const;

    // The cells of the board, by index; empty until the board is found.
    const Cells16& cells() const { return cells_; }

private:
    bool find_board();
    void renew();
    void draw_animation();

    Cells16 cells_{};
    bool have_cells_ = false;
    bool marks_due_ = false;  // creation markings drawn, cells not yet found
};

}  // namespace tf
