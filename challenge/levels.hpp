// The challenge levels, one row each: everything that differs from level to
// level (banner, markings, schedule, effects, animation, best-score key) is
// in its row, and the controller, the cells, the score panel and the menu read
// the rows. A new level is a row in levels.cpp and its effect function.
//
// This header names the controller and the cells without their headers, so
// the menu can count the levels without building on the boards.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tf {

class Rng;
class control_play;
class square;

using Cells16 = std::array<square*, 16>;

// A level's effect animation, run while the controller's `animation` holds its code.
struct EffectAnimation {
    double code;              // the `animation` that runs it (0 is none)
    std::string_view image;
    double divisor;           // frame = timer / divisor, halves rounded up
    double alpha0;            // opacity = alpha0 - fade * timer
    double fade;
    double end;               // the animation ends once timer is above this
    // The controller's fields naming the cells it is drawn on (nullptr: none).
    std::array<double control_play::*, 3> targets;
    bool occupied_only;       // drawn only on cells that hold a tile
    bool forget_targets;      // the target fields name no cell once it ends
};

// How a level marks its cells: the slots it uses (slot1, slot2, slot3) and how they are drawn.
enum class Markings {
    None,
    Pair,    // slot1 and slot2, always two different cells
    Triple,  // markings_drawn of slot1..slot3, from 1 to 3
};

struct Level {
    std::string_view name;
    std::string_view banner;        // drawn above the board while the level is played
    std::string_view best_key;      // its best score: "top.ini" [play] best_key
    Markings markings;
    double marking;                 // the value a marked cell's `marking` holds (unique, 0 for none)
    std::string_view marking_sprite;  // drawn over a marked cell
    double period_min, period_max;  // counted moves from creation to the first renewal
    // A completed period that is more than new markings (the ice's freeze);
    // it starts the next period itself. nullptr: the markings are drawn again
    // and the next period is drawn from the same range.
    void (*renewal)(control_play&, const Cells16&, Rng&);
    // The effect after every counted move; nullptr: none, and the move's
    // signal stays raised.
    void (*after_move)(control_play&, const Cells16&, Rng&);
    EffectAnimation animation;
    std::string_view title;  // what the picker's button is called aloud
};

// The levels, level 1 first: a stored "play" of n is levels()[n - 1].
std::span<const Level> levels();

// The level that a stored "play" value names, or nullptr (an ordinary board).
const Level* find_level(double play);

// The level whose marking a cell's `marking` value is, or nullptr.
const Level* level_marked_by(double marking);

// The sprite a cell draws for its marking value, "" for none.
std::string_view marking_sprite(double marking);

}  // namespace tf
