// Seeds from the clock, and the seed a tool may fix in their place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tf::common {

// A seed from two clock readings, a fast counter and the wall clock, mixed
// so that readings a moment apart give unrelated seeds.
std::uint64_t clock_seed(std::uint64_t counter, std::uint64_t wall);

// A fixed seed as a tool writes it: decimal digits only, 0 to 2^64 - 1.
// Nothing for anything else: a sign, a space, a trailing letter, hex, too
// large a number, no digits at all.
std::optional<std::uint64_t> parse_seed(std::string_view text);

// What a game's seed variable (TWOFOLD_SEED for Twofold) asks for. A value
// that is no seed is refused rather than read in part or ignored: a tool that
// fixes the seed compares two runs, and a run on a clock seed would differ
// for no reason it could see.
struct SeedChoice {
    std::optional<std::uint64_t> fixed;  // every clock seed is this; none: seeds come from the clock
    std::string mistake;                 // why the value is refused (empty: it is not)
    bool operator==(const SeedChoice&) const = default;
};
// `value`: the text of the variable named `variable`, null when it is unset;
// unset or empty: the clock.
SeedChoice seed_choice(std::string_view variable, const char* value);

}  // namespace tf::common
