// The spawners: once the last slide animation of a move has ended, they put
// new tiles, all of one value, on random unoccupied cells. The placing is
// shared by both boards; the 4x4 spawner adds up to the global `word` extra
// tiles and reports the move to the challenge controller.
#pragma once

#include <array>

#include "engine/runtime.hpp"

namespace tf {

class control;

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
            if (c >= 0 && c < static_cast<long long>(Cells) && cells[i]->x2 == 0) {
                cells[i]->x2 = 1;
                cells[i]->nmb = value;
                break;
            }
        }
    }
}

// The 4x4 spawner, held by the screen from its start.
class control_square final : public Entity {
public:
    TF_KIND("control_square")

    double x1 = 0;    // spawn request: 1 due, 0 idle
    double x3 = 2;    // value of the tiles of the current spawn
    double word = 0;  // during a spawn: tiles to add beyond the first; 0 between spawns

    void on_create() override;
    void on_update() override;
    TF_FIELDS(x1, x3, word)

private:
    control* board_ = nullptr;  // found on first need; lives as long as the screen
};

}  // namespace tf
