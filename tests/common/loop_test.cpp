#include <gtest/gtest.h>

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
