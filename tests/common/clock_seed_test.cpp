/*
 * Checks how a seed is settled: a strict decimal parser, a chooser that yields a fixed seed, none,
 * or a refusal message, and a mixer of two clock readings. The tests share no state, so their
 * order doesn't matter.
 */
#include "platform/common/clock_seed.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace tf::common {
namespace {

TEST(ParseSeed, TakesDecimalDigitsOnlyAndTheWholeRange) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> seed;
    };
    // The twenty-digit texts straddle the limit: 2^64 - 1 parses, while one more must be refused,
    // not wrapped to 0.
    const Case cases[] = {
        // valid
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        // out of range
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        // garbage
        {"", std::nullopt},
        {"-1", std::nullopt},  // would wrap to 2^64 - 1
        {"+1", std::nullopt},
        {"12abc", std::nullopt},  // would read as 12
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals checks presence as well as value, so a parsed 0 stays distinct from
        // a refusal.
        EXPECT_EQ(parse_seed(c.text), c.seed);
    }
}

TEST(SeedChoice, UnsetOrEmptyIsTheClockAndGarbageIsRefusedByName) {
    // Null and empty text both leave no fixed seed, as a refusal does; only the empty mistake
    // tells them apart.
    EXPECT_FALSE(seed_choice("TWOFOLD_SEED", nullptr).fixed);
    EXPECT_TRUE(seed_choice("TWOFOLD_SEED", nullptr).mistake.empty());
    EXPECT_FALSE(seed_choice("TWOFOLD_SEED", "").fixed);
    EXPECT_TRUE(seed_choice("TWOFOLD_SEED", "").mistake.empty());
    EXPECT_EQ(seed_choice("TWOFOLD_SEED", "12"), (SeedChoice{12, ""}));
    // The newline must come out as '?', keeping the message on one line.
    const SeedChoice bad = seed_choice("TWOFOLD_SEED", "12abc\n");
    EXPECT_FALSE(bad.fixed);
    EXPECT_EQ(bad.mistake, "TWOFOLD_SEED must be a whole number from 0 to 18446744073709551615, not '12abc?'");
}

TEST(ClockSeed, ReadingsAMomentApartGiveUnrelatedSeeds) {
    const std::uint64_t wall = 1'766'700'000'000'000'000;  // nanoseconds since 1970
    for (std::uint64_t counter : {0ull, 1ull, 123'456'789ull}) {
        SCOPED_TRACE(counter);
        EXPECT_EQ(clock_seed(counter, wall), clock_seed(counter, wall));
        // Half of the 64 bits change on average; a dozen is far from chance.
        EXPECT_GT(std::popcount(clock_seed(counter, wall) ^ clock_seed(counter + 1, wall)), 12);
        // Varying one reading at a time proves both count: were wall ignored, the XOR would be 0.
        EXPECT_GT(std::popcount(clock_seed(counter, wall) ^ clock_seed(counter, wall + 1)), 12);
    }
}

}  // namespace
}  // namespace tf::common
