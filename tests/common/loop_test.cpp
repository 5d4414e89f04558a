#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/common/fixed_step.hpp"
#include "platform/common/present_gate.hpp"
#include "platform/common/rest_batch.hpp"

namespace tf::common {
namespace {

constexpr std::uint64_t kHz = 1'000'000;  // a microsecond counter

TEST(FixedStep, RunsSixtyUpdatesASecondWhateverTheLoopRate) {
    for (std::uint64_t loop_us : {1000u, 7000u, 16'667u, 33'000u}) {
        SCOPED_TRACE(testing::Message() << "loop every " << loop_us << " us");
        FixedStep clock(kHz);
        clock.restart(0);
        int total = 0;
        for (std::uint64_t t = loop_us; t <= 10 * kHz; t += loop_us) total += clock.advance(t);
        EXPECT_NEAR(total, 600, 2);
    }
}

TEST(FixedStep, StallRunsAFewUpdatesThenNormalPace) {
    FixedStep clock(kHz);
    clock.restart(0);
    EXPECT_EQ(clock.advance(3 * kHz), 5);  // three seconds due, five run
    EXPECT_EQ(clock.advance(3 * kHz + 16'667), 1);
    EXPECT_GT(clock.ticks_to_next(3 * kHz + 16'667), 0u);
}

TEST(FixedStep, ResumeAfterPauseDoesNotCatchUp) {
    FixedStep clock(kHz);
    clock.restart(0);
    EXPECT_EQ(clock.advance(10'000), 0);
    EXPECT_EQ(clock.ticks_to_next(10'000), 6667u);
    clock.restart(60 * kHz);  // a minute minimised
    EXPECT_EQ(clock.advance(60 * kHz + 6667), 1);
}

TEST(FixedStep, AnUpdateMadeDueRunsAtOnceAndKeepsThePace) {
    FixedStep clock(kHz);
    clock.restart(0);
    clock.make_due();
    EXPECT_EQ(clock.ticks_to_next(0), 0u);
    EXPECT_EQ(clock.advance(0), 1);
    EXPECT_EQ(clock.ticks_to_next(0), 16'667u);
    clock.make_due();  // twice in a row: still one
    clock.make_due();
    EXPECT_EQ(clock.advance(1), 1);
    EXPECT_EQ(clock.advance(2), 0);
}

TEST(FixedStep, TicksUntilABatchIsDue) {
    FixedStep clock(kHz);
    clock.restart(0);
    EXPECT_EQ(clock.ticks_to_due(1, 0), 16'667u);
    EXPECT_EQ(clock.ticks_to_due(4, 0), 66'667u);
    EXPECT_EQ(clock.ticks_to_due(4, 20'000), 46'667u);
    EXPECT_EQ(clock.ticks_to_due(4, 66'667), 0u);
    // Waking when the batch is due runs all of it: the cap is above the batch.
    ASSERT_GE(clock.max_updates(), RestBatch::kBatch);
    EXPECT_EQ(clock.advance(66'667), 4);
    EXPECT_EQ(clock.ticks_to_due(4, 66'667), 66'667u);
}

// On a still screen the loop holds a step back; input that comes then runs
// its update at once and the step counts from it.
TEST(FixedStep, InputOnAStillScreenRunsAtOnceAndTheStepCountsFromIt) {
    FixedStep clock(kHz);
    clock.restart(0);
    EXPECT_EQ(clock.advance(16'667), 1);
    clock.hold();  // that update showed nothing new
    EXPECT_EQ(clock.advance(20'000), 0);
    EXPECT_EQ(clock.advance(33'334), 0);  // the held step is not run by the clock
    EXPECT_EQ(clock.ticks_to_next(33'334), 16'666u);  // until two steps have passed
    EXPECT_EQ(clock.spend(40'000), 1);  // a press: at once
    EXPECT_FALSE(clock.holding());
    EXPECT_EQ(clock.advance(56'666), 0);
    EXPECT_EQ(clock.ticks_to_next(56'666), 1u);
    EXPECT_EQ(clock.advance(56'667), 1);  // a whole step after the press's
}

TEST(FixedStep, InputSoonAfterAnUpdateWaitsForTheStep) {
    FixedStep clock(kHz);
    clock.restart(0);
    clock.hold();
    EXPECT_EQ(clock.spend(10'000), 0);  // not a step since the start: waits
    EXPECT_EQ(clock.ticks_to_spend(10'000), 6'667u);
    EXPECT_EQ(clock.spend(16'667), 1);
    clock.hold();
    EXPECT_EQ(clock.spend(20'000), 0);  // a second input right after the first
    EXPECT_EQ(clock.ticks_to_spend(20'000), 13'334u);
}

TEST(FixedStep, AtRestTheBatchWaitsForTheHeldStepAndInputDropsTheBacklog) {
    FixedStep clock(kHz);
    clock.restart(0);
    clock.hold();
    EXPECT_EQ(clock.ticks_to_due(RestBatch::kBatch, 0), 83'334u);  // the batch and the held step
    ASSERT_GE(clock.max_updates(), RestBatch::kBatch + 1);
    EXPECT_EQ(clock.advance(83'334), RestBatch::kBatch);
    EXPECT_EQ(clock.spend(140'000), 1);  // three steps were due: one runs
    EXPECT_EQ(clock.advance(150'000), 0);
    EXPECT_EQ(clock.advance(156'667), 1);
}

// However input, stills and the loop's turns fall, no update runs before its
// time on the clock (the pace never exceeds the rate) and a stall still runs
// no burst.
TEST(FixedStep, NeverRunsAheadOfTheClockWhateverTheInput) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        FixedStep clock(kHz);
        clock.restart(0);
        std::uint64_t t = 0;
        long total = 0;
        for (int turn = 0; turn < 5000; ++turn) {
            t += std::uniform_int_distribution<std::uint64_t>(0, rng() % 50 == 0 ? 500'000 : 20'000)(rng);
            const bool input = rng() % 3 == 0;
            const int n = input ? clock.spend(t) : clock.advance(t);
            ASSERT_LE(n, clock.max_updates());
            total += n;
            ASSERT_LE(total, static_cast<long>(t * 60 / kHz));
            if (rng() % 2 == 0) clock.hold();
        }
    }
}

// A loop that follows the batch sleeps as long as the batch at rest and
// wakes to single updates on the first presented frame or input.
TEST(RestBatch, RestsAfterQuietUpdatesAndWakesOnAnyChange) {
    struct Case {
        const char* what;
        bool presented, input;
        bool rests_after;
    };
    const Case cases[] = {
        {"nothing to show, no input", false, false, true},
        {"a frame presented", true, false, false},
        {"input arrived", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestBatch rest;
        for (int i = 0; i < RestBatch::kQuietUpdates; ++i) {
            EXPECT_FALSE(rest.resting());
            EXPECT_EQ(rest.batch(), 1);
            rest.turn(1, false, false);
        }
        ASSERT_TRUE(rest.resting());
        EXPECT_EQ(rest.batch(), RestBatch::kBatch);
        rest.turn(RestBatch::kBatch, c.presented, c.input);
        EXPECT_EQ(rest.resting(), c.rests_after);
        EXPECT_EQ(rest.batch(), c.rests_after ? RestBatch::kBatch : 1);
    }
    // Quiet updates count however the turns bundle them; a turn that ran no
    // update counts for nothing.
    RestBatch rest;
    rest.turn(RestBatch::kQuietUpdates - 1, false, false);
    rest.turn(0, false, false);
    EXPECT_FALSE(rest.resting());
    rest.turn(1, false, false);
    EXPECT_TRUE(rest.resting());
}

TEST(PresentGate, SkipsOnlyAnUnchangedFrameOnAnUnchangedScreen) {
    PresentGate gate;
    DrawSprite bg;
    bg.sprite = "spr_bg";
    DrawText score;
    score.text = "128";
    std::vector<DrawCommand> frame{bg, score};
    EXPECT_TRUE(gate.should_present(frame));
    EXPECT_FALSE(gate.should_present(frame));
    auto faded = frame;
    std::get<DrawSprite>(faded[0]).alpha = 0.97;
    EXPECT_TRUE(gate.should_present(faded));
    EXPECT_FALSE(gate.should_present(faded));
    gate.invalidate();  // e.g. the window was resized or uncovered
    EXPECT_TRUE(gate.should_present(faded));
    EXPECT_TRUE(gate.should_present({}));
}

}  // namespace
}  // namespace tf::common
