/*
 * Holds the challenge levels as one constant table and answers lookups into it, by stored level
 * number or by marking value. Each row binds a level to its effect functions, its schedule and the
 * controller fields its animation is drawn on, so callers follow a row's pointers instead of
 * switching on the level. Lookups return a pointer into the table, or nullptr when no row fits.
 */
#include "challenge/levels.hpp"

#include <cmath>

#include "challenge/effects.hpp"
#include "challenge/play.hpp"
#include "store/game_files.hpp"

namespace tf {
namespace {

using P = control_play;

// A row's place is the level number that gets stored, so inserting or reordering rows changes what
// an existing value names. The ice row's period range sets only the first period, since freeze
// draws later ones from its own 6 to 8. Wind and same animate wind_cell1 to wind_cell3, where the
// tiles ended up, not the slots they left.
constexpr Level kLevels[] = {
    {.name = "ice",
     .banner = "spr_game_play",
     .best_key = "one",
     .markings = Markings::None,
     .marking = 0,
     .marking_sprite = "",
     .period_min = 6,
     .period_max = 8,
     .renewal = freeze,
     .after_move = nullptr,
     .animation = {kAnimIce, "spr_game_ice1", 10, 0.9, 0.01, 59, {&P::frozen1, &P::frozen2, nullptr}, false, true},
     .title = "Ice"},
    {.name = "portals",
     .banner = "spr_game_play1",
     .best_key = "two",
     .markings = Markings::Pair,
     .marking = 1,
     .marking_sprite = "spr_bg25",
     .period_min = 5,
     .period_max = 8,
     .renewal = nullptr,
     .after_move = [](P& p, const Cells16& c, Rng&) { portal_exchange(p, c); },
     .animation = {kAnimPortals, "spr_game_tp", 6, 0.5, 0, 29, {&P::slot1, &P::slot2, nullptr}, false, false},
     .title = "Portals"},
    {.name = "fire",
     .banner = "spr_game_play2",
     .best_key = "three",
     .markings = Markings::Triple,
     .marking = 2,
     .marking_sprite = "spr_bg26",
     .period_min = 5,
     .period_max = 8,
     .renewal = nullptr,
     .after_move = [](P& p, const Cells16& c, Rng&) { fire(p, c); },
     .animation = {kAnimFire, "spr_game_fire", 7, 0.7, 0.01, 28, {&P::slot1, &P::slot2, &P::slot3}, true, false},
     .title = "Fire"},
    {.name = "wind",
     .banner = "spr_game_play3",
     .best_key = "four",
     .markings = Markings::Triple,
     .marking = 3,
     .marking_sprite = "spr_game_wind1",
     .period_min = 5,
     .period_max = 8,
     .renewal = nullptr,
     .after_move = blow,
     .animation = {kAnimWind, "spr_game_wind", 7, 0.7, 0.01, 34, {&P::wind_cell1, &P::wind_cell2, &P::wind_cell3}, true, false},
     .title = "Wind"},
    {.name = "same",
     .banner = "spr_game_play4",
     .best_key = "five",
     .markings = Markings::Triple,
     .marking = 4,
     .marking_sprite = "spr_game_same1",
     .period_min = 5,
     .period_max = 8,
     .renewal = nullptr,
     .after_move = same_merge,
     .animation = {kAnimSame, "spr_game_same", 6, 0.7, 0.01, 34, {&P::wind_cell1, &P::wind_cell2, &P::wind_cell3}, true, false},
     .title = "Same-value merge"},
};

// "type.ini" keeps a level as its place in the table, and the menu's picker
// lays out a button for each and the random one: both have room for
// kMaxLevels (store/game_files.hpp).
static_assert(std::size(kLevels) <= kMaxLevels,
              "more levels than the picker and type.ini's play key have room for: raise kMaxLevels in "
              "store/game_files.hpp once the picker's layout (menu/menu.cpp) holds them");

}  // namespace

std::span<const Level> levels() { return kLevels; }

const Level* find_level(double play) {
    // The range test comes before the cast, so NaN, negative or huge values never reach it: 2
    // gives the portals row at index 1, while 0, 2.5 and 6 give nullptr.
    if (play >= 1 && play <= static_cast<double>(std::size(kLevels)) && play == std::floor(play))
        return &kLevels[static_cast<std::size_t>(play) - 1];
    return nullptr;
}

const Level* level_marked_by(double marking) {
    // The ice row also has marking 0, so without this test an unmarked cell would match it.
    if (marking == 0) return nullptr;
    for (const Level& l : kLevels)
        if (l.marking == marking) return &l;
    return nullptr;
}

std::string_view marking_sprite(double marking) {
    const Level* l = level_marked_by(marking);
    return l ? l->marking_sprite : std::string_view{};
}

}  // namespace tf
