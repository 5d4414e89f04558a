/*
 * Checks how a log of turns becomes frame figures. Turns are built from milliseconds by a helper,
 * or parsed from text, and handed to the interval and longest-turn functions; the percentile
 * summary is checked apart, on a plain list of durations. Expected values are written as sums of
 * wake and work times, so each can be traced to its turns.
 */
#include "bench/frame_stats.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tf::bench {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A turn waking at `wake` ms and ending `work` ms later.
Turn turn(double wake, double work, int updates, bool presented, bool rested = false) {
    // The casts cut to whole nanoseconds, so an interval can be off by about one; hence the 1e-6
    // ms tolerance below.
    return Turn{static_cast<std::int64_t>(wake * kMs), static_cast<std::int64_t>((wake + work) * kMs), updates, presented,
                rested};
}

TEST(FrameIntervals, CountWhatThePlayerSees) {
    struct Case {
        const char* what;
        std::vector<Turn> turns;
        std::vector<double> want;
    };
    // An interval runs from the end of one presenting turn to the end of the next: in the stall
    // case 186.7 - 2 = 184.7. The first present, or one after an unpresented update or a rest,
    // counts its own work alone.
    const Case cases[] = {
        {"steady presents: present to present",
         {turn(0, 2, 1, true), turn(16.7, 2, 1, true), turn(33.4, 2, 1, true)},
         {2, 16.7, 16.7}},
        {"a stall inside a moving stretch lengthens its interval",
         {turn(0, 2, 1, true), turn(16.7, 170, 1, true), turn(200, 2, 1, true)},
         {2, 16.7 + 170 - 2, 200 + 2 - 186.7}},
        {"a change after still frames: only its own turn counts",
         {turn(0, 2, 1, true), turn(16.7, 1, 1, false), turn(500, 3, 1, true), turn(516.7, 2, 1, true)},
         {2, 3, 16.7 + 2 - 3}},
        {"a stall that starts a change on a still screen is still seen",
         {turn(0, 1, 1, false), turn(16.7, 170, 1, true)},
         {170}},
        {"after a rest batch: its own turn",
         {turn(0, 2, 1, true), turn(67, 4, 4, true, true), turn(83.7, 2, 1, true)},
         {2, 4, 83.7 + 2 - 71}},
        {"a wake with no update and no present leaves the stretch moving",
         {turn(0, 2, 1, true), turn(8, 0.1, 0, false), turn(16.7, 2, 1, true)},
         {2, 16.7}},
        {"no presents, no intervals", {turn(0, 1, 1, false), turn(16.7, 1, 1, false)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = frame_intervals(c.turns);
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << "frame " << i;
    }
}

TEST(FrameIntervals, KeepOnlyTurnsWakingInTheWindow) {
    const std::vector<Turn> turns{turn(0, 2, 1, true), turn(16.7, 2, 1, true), turn(33.4, 30, 1, true),
                                  turn(80, 2, 1, true)};
    // The window selects results, not input: the turn waking at 16.7 is still measured from the
    // present that ended at 2, before the window. The turn waking at 33.4 counts in full although
    // it ends at 63.4.
    const auto got = frame_intervals(turns, static_cast<std::int64_t>(10 * kMs), static_cast<std::int64_t>(40 * kMs));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], 16.7, 1e-6);
    EXPECT_NEAR(got[1], 63.4 - 18.7, 1e-6);
}

TEST(Distribution, NearestRankPercentilesAndBuckets) {
    std::vector<double> v;
    for (int i = 1; i <= 1000; ++i) v.push_back(i * 0.04);  // 0.04 .. 40 ms
    const Distribution d = distribution(v);
    EXPECT_EQ(d.count, 1000u);
    EXPECT_DOUBLE_EQ(d.p50, 500 * 0.04);
    EXPECT_DOUBLE_EQ(d.p90, 900 * 0.04);
    EXPECT_DOUBLE_EQ(d.p99, 990 * 0.04);
    EXPECT_DOUBLE_EQ(d.p999, 999 * 0.04);
    EXPECT_DOUBLE_EQ(d.max, 40);
    // Edges belong to the lower bucket: 17 ms is "up to 17".
    const std::array<std::size_t, 5> want{425, 75, 125, 200, 175};
    // 17 / 0.04 = 425 samples reach the first edge, 500 the second, 625 the third and 825 the
    // fourth; the differences are the counts.
    EXPECT_EQ(d.buckets, want);

    const Distribution one = distribution({25.0});
    EXPECT_EQ(one.p50, 25);
    EXPECT_EQ(one.max, 25);
    EXPECT_EQ(one.buckets[2], 1u);
    EXPECT_EQ(distribution({}).count, 0u);
}

TEST(FrameLogText, ReadsWhatTheLogWrites) {
    std::stringstream text("100 200 1 1 0\n300 450 4 0 1\n500 x 1 1 0\n700 800 1 1 0\n");
    const auto turns = read_turns(text);
    ASSERT_EQ(turns.size(), 2u);  // stops at the damaged line
    EXPECT_EQ(turns[1].wake_ns, 300);
    EXPECT_EQ(turns[1].end_ns, 450);
    EXPECT_EQ(turns[1].updates, 4);
    EXPECT_FALSE(turns[1].presented);
    EXPECT_TRUE(turns[1].rested);
    EXPECT_EQ(first_present_ns(turns), 200);
    EXPECT_DOUBLE_EQ(longest_turn_ms(turns), 150 / 1e6);
    // The upper bound is exclusive: the 150 ns turn wakes at exactly 300 and drops out.
    EXPECT_DOUBLE_EQ(longest_turn_ms(turns, 0, 300), 100 / 1e6);  // only turns waking in the window
}

}  // namespace
}  // namespace tf::bench
