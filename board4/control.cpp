#include "board4/control.hpp"

#include <algorithm>

#include "board4/slide.hpp"
#include "board/spawner.hpp"
#include "game/globals.hpp"
#include "music/music.hpp"
#include "store/game_files.hpp"

namespace tf {

void control::on_create() {
    Runtime& r = rt();
    r.rng().seed_from_clock();
    start_music_if_silent(r);
    reset_state();
    {
        IniFile f = open_settings(r, kBoardFile);
        walls_wanted = read_setting(f, kBlockedKey);
        // The menu writes 0 to 4; a hand-edited value below 0 would stop new
        // tiles for good, so it counts as no extra tile. Larger values are
        // safe: a spawn never adds more tiles than there are free cells.
        globals(r).max_extra_tiles = std::max(0.0, read_setting(f, kExtraTilesKey));
    }
    create_cells();
    for (square* c : cells) c->marking_sprite = parts_.marking_sprite;
    home = parts_.home(r);
    undo = parts_.undo(r, *this);
    if (parts_.challenge) parts_.challenge(r);
    if (walls_wanted > 0) place_blocked_cells();
    place_starting_tiles();
}

// At most one blocked cell per 2x2 quadrant. Quadrant and slot are drawn from
// 0 to 4, and a 4 (or a quadrant already blocked) is a failed try, so each
// blocked cell lies in a free quadrant chosen uniformly, in a uniform slot.
void control::place_blocked_cells() {
    static constexpr int quadrants[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
    double* flags[4] = {&quadrant_wall1, &quadrant_wall2, &quadrant_wall3, &quadrant_wall4};
    for (double* f : flags) *f = 0;
    int placed = 0;
    Rng& rng = rt().rng();
    for (int attempt = 0; attempt < 999; ++attempt) {
        const long long q = rng.whole(0, 4);
        const long long s = rng.whole(0, 4);
        if (q <= 3 && *flags[q] == 0 && s <= 3) {
            square& c = cell(quadrants[q][s]);
            c.occupied = 1;
            c.wall = square::kBlocked;
            c.value = -2;
            *flags[q] = 1;
            ++placed;
        }
        if (placed >= walls_wanted) break;
    }
}

}  // namespace tf
