// The spawners: once the last slide animation of a move has ended, they put
// new tiles, all of one value, on random unoccupied cells. Written once for
// both boards; the 4x4 spawner `control_square` (board4/control.hpp) adds up
// to the global `max_extra_tiles` extra tiles and reports the move to the challenge
// controller.
#pragma once

#include <array>

#include "engine/runtime.hpp"

namespace tf {

// The value of a spawn: 4 with probability one in ten, else 2.
inline double spawn_value(Rng& rng) { return rng.real10() < 1 ? 4 : 2; }

// Places `count` tiles of `value`, one after the other. For each, up to 999
// tries draw a number from 0 to draw_max; a number naming an unoccupied cell
// takes the tile, anything else is a failed try. A tile whose tries all fail
// is not placed.
template <class Cell, std::size_t Cells>
void spawn_tiles(Rng& rng, const std::array<Cell*, Cells>& cells, double value, double count, int draw_max) {
    for (int t = 0; t < count; ++t) {
        for (int attempt = 0; attempt < 999; ++attempt) {
            const long long c = rng.whole(0, draw_max);
            const auto i = static_cast<std::size_t>(c);
            if (c >= 0 && c < static_cast<long long>(Cells) && cells[i]->occupied == 0) {
                cells[i]->occupied = 1;
                cells[i]->value = value;
                break;
            }
        }
    }
}

// A spawner, written once over its board's traits: when a spawn is due and
// no slide animation of the board is left, one value for the whole spawn,
// then one tile plus the kind's extra ones, then the kind's report.
template <class Board>
class board_spawner : public Entity {
public:
    double spawn_due = 0;   // spawn request: 1 due, 0 idle
    double tile_value = 2;  // value of the tiles of the current spawn

    void on_create() override { rt().rng().seed_from_clock(); }
    void on_update() override {
        Runtime& r = rt();
        if (spawn_due != 1 || r.template exists<typename Board::traits::slide>()) return;
        if (!board_) board_ = r.template first<Board>();
        if (!board_) return;
        tile_value = spawn_value(r.rng());
        const double count = 1 + extra_tiles(*board_);
        spawn_tiles(r.rng(), board_->cells, tile_value, count, Board::traits::geometry.spawn_draw_max);
        spawned(*board_);
        spawn_due = 0;
    }

protected:
    virtual double extra_tiles(Board&) { return 0; }  // tiles beyond the first
    virtual void spawned(Board&) {}                   // after the tiles are placed

private:
    Board* board_ = nullptr;  // found on first need; lives as long as the screen
};

}  // namespace tf
