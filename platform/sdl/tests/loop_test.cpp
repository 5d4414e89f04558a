#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/desktop.hpp"
#include "platform/sdl/lru_cache.hpp"

namespace tf::sdl {
namespace {

TEST(LruCache, DropsTheLeastRecentlyUsed) {
    LruCache<std::string, int> cache(2);
    cache.put("a", 1);
    cache.put("b", 2);
    ASSERT_NE(cache.find("a"), nullptr);  // "a" is now the newer one
    cache.put("c", 3);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find("b"), nullptr);
    ASSERT_NE(cache.find("a"), nullptr);
    EXPECT_EQ(*cache.find("a"), 1);
    cache.put("a", 4);  // replacing keeps one entry
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(*cache.find("a"), 4);
}

TEST(ClockSeed, ChangesFromCallToCall) {
    // Two readings of a nanosecond counter a call apart, mixed: never equal
    // unless the seed ignores the clock.
    EXPECT_NE(clock_seed(), clock_seed());
}

}  // namespace
}  // namespace tf::sdl
