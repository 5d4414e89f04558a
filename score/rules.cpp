#include "score/rules.hpp"

#include <cmath>

#include "challenge/levels.hpp"
#include "store/game_files.hpp"

namespace tf {

double digit_shift(double score) {
    double shift = 0;
    for (double bound = 10; shift < 5 && score >= bound; bound *= 10) shift += 1;
    return shift;
}

std::optional<BestSlot> best_slot_4x4(double play) {
    if (play == 0) return kBest4x4Key;
    if (const Level* l = find_level(play)) return level_best_key(l->best_key);
    return std::nullopt;
}

double score_coins(double score) {
    if (!std::isfinite(score) || score <= 0) return 0;
    return std::round(score / 5000);  // halves away from zero: up, for a score
}

double stored_coins(const Runtime& rt) {
    IniFile f = open_settings(rt, kTopFile);
    return read_setting(f, kCoinsKey);
}

double add_coins(const Runtime& rt, double reward) {
    IniFile f = open_settings(rt, kTopFile);
    // Added to what is stored when the file is written, so coins another copy
    // of the game granted meanwhile stay.
    return add_setting(f, kCoinsKey, reward);
}

}  // namespace tf
