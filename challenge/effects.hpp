// The challenge levels' board effects as plain functions over the sixteen
// cells of a 4x4 board and the controller's fields, so that each can be
// checked on a hand-made board without a running game.
//
// Cells are addressed by index 0..15; a slot holding 16 (or anything that is
// not a whole number from 0 to 15) names no cell. None of the effects touches
// the score.
//
// A blocked cell (a wall of a custom board) takes part in no effect: it is
// never frozen, thawed, moved, halved, blown or merged, since its -2 is no
// tile. The menu never stores walls with a level, but a hand-edited
// "type.ini" can.
#pragma once

#include <array>

#include "board4/cell.hpp"
#include "challenge/levels.hpp"
#include "engine/rng.hpp"

namespace tf {

inline constexpr double kNoCell = 16;

// The effect animation codes of `animation` (0: none runs); each effect starts its
// own, and its level's row says how it is drawn.
inline constexpr double kAnimNone = 0;
inline constexpr double kAnimPortals = 1;
inline constexpr double kAnimIce = 2;
inline constexpr double kAnimFire = 3;
inline constexpr double kAnimWind = 4;
inline constexpr double kAnimSame = 5;

// The slot's cell index, or -1 when the slot names no cell.
int slot_cell(double slot);

// A cell that holds a tile an effect may act on: occupied and not a wall.
inline bool holds_tile(const square& c) { return c.occupied == 1 && c.wall != square::kBlocked; }

// --- markings --------------------------------------------------------------

// The level's marking value on a cell (its row's), 0 for none.
double marking_of_level(double level);

// Draws the portal pair: slot1 any cell, slot2 redrawn until it differs.
void draw_portals(control_play& p, Rng& rng);

// Creation markings of levels 3..5: markings_drawn from 1 to 3, three independent cells,
// the slots beyond markings_drawn emptied. Slots may coincide.
void draw_triple_on_creation(control_play& p, Rng& rng);

// Renewal markings of levels 3..5: as on creation, but slot2 and slot3 are drawn
// again until all three differ, so the board shows exactly markings_drawn marked cells.
void draw_triple_on_renewal(control_play& p, Rng& rng);

// Clears every cell's marking and marks the cells the slots name.
void mark_cells(const control_play& p, const Cells16& cells, double level);

// --- level 1: ice ------------------------------------------------------------

// The freeze of a renewal: thaws every frozen tile, then freezes markings_drawn (1 or 2)
// occupied, unfrozen tiles, each found in at most 999 draws; records them in
// frozen1 / frozen2 (kNoCell for a tile that was not found).
void freeze(control_play& p, const Cells16& cells, Rng& rng);

// --- after-move effects ------------------------------------------------------
// Each ends with its animation code, timer = 0 and effect_due = 0.

// Level 2: the tiles on the two portals change places (swap, jump or
// nothing), without merging. Returns whether a tile moved.
bool portal_exchange(control_play& p, const Cells16& cells);

// Level 3: every tile above 2 on a fire cell is halved, exactly; a cell that
// two slots name is halved once.
void fire(control_play& p, const Cells16& cells);

// Level 4: slot by slot, the tile on the wind cell is blown to a random empty
// cell other than its own; wind_cell1..wind_cell3 record where each landed.
void blow(control_play& p, const Cells16& cells, Rng& rng);

// Level 5: slot by slot, the tile on the same cell merges into a random tile
// of equal value anywhere else; wind_cell1..wind_cell3 record the partners.
void same_merge(control_play& p, const Cells16& cells, Rng& rng);

// Runs the after-move effect of the level, if it has one.
void after_move(control_play& p, const Cells16& cells, Rng& rng, double level);

}  // namespace tf
