#include "score/rules.hpp"

#include <cmath>

#include "store/settings.hpp"

namespace tf {

double digit_shift(double score) {
    double shift = 0;
    for (double bound = 10; shift < 5 && score >= bound; bound *= 10) shift += 1;
    return shift;
}

std::optional<BestSlot> best_slot_4x4(double play) {
    static constexpr std::array<BestSlot, 6> slots{{
        {"top", "one"},
        {"play", "one"},
        {"play", "two"},
        {"play", "three"},
        {"play", "four"},
        {"play", "five"},
    }};
    for (std::size_t level = 0; level < slots.size(); ++level)
        if (play == static_cast<double>(level)) return slots[level];
    return std::nullopt;
}

double score_coins(double score) {
    if (!std::isfinite(score) || score <= 0) return 0;
    return std::round(score / 5000);  // halves away from zero: up, for a score
}

double stored_coins(const Runtime& rt) {
    IniFile f = open_settings(rt, "top.ini");
    return f.read("gold", "one", 0);
}

double add_coins(const Runtime& rt, double reward) {
    IniFile f = open_settings(rt, "top.ini");
    // Added to what is stored when the file is written, so coins another copy
    // of the game granted meanwhile stay.
    return f.add("gold", "one", reward);
}

}  // namespace tf
