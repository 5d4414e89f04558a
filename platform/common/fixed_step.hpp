// The update clock: a fixed number of updates per second from a free-running
// counter, with a cap on how many run at once so that a stall (a slow disk,
// a debugger, a suspended laptop) never turns into a burst of catch-up
// updates. Counts in counter ticks times the rate, so no rounding drifts.
//
// Input on a still screen: while nothing changes the loop holds one step
// back (hold()), so the updates run a step behind the clock, which nobody
// can see. Input that arrives then spends it (spend()): its update runs at
// once, and the step counts from that moment. An update therefore never
// runs before its time on the clock: the pace stays the rate, and input,
// however it comes, cannot make more updates than the clock has counted.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tf::common {

class FixedStep {
public:
    // frequency: counter ticks per second; rate: updates per second.
    FixedStep(std::uint64_t frequency, std::uint64_t rate = 60, int max_updates = 5)
        : frequency_(frequency == 0 ? 1 : frequency), rate_(rate == 0 ? 1 : rate), max_updates_(max_updates) {}

    // Starts (or resumes, after a pause) counting from `now`: time that passed
    // while stopped is not made up for.
    void restart(std::uint64_t now) { last_ = now; }

    // One update is due at once (the first frame of a run need not wait for
    // a tick of the clock).
    void make_due() { acc_ = std::max(acc_, (1 + held()) * frequency_); }

    // Holds one step back from now on: the next update comes a step later.
    // For a screen standing still, where that step is not seen.
    void hold() { holding_ = true; }
    bool holding() const { return holding_; }

    // How many updates are due at `now` (less the held step); at most
    // max_updates (or `most`, when fewer), the rest of a longer backlog is dropped.
    int advance(std::uint64_t now) { return advance(now, max_updates_); }
    int advance(std::uint64_t now, int most) {
        take_time(now);
        const std::uint64_t keep = held();
        const std::uint64_t due = acc_ / frequency_;
        const std::uint64_t run = std::min<std::uint64_t>(due > keep ? due - keep : 0,
                                                          static_cast<std::uint64_t>(std::clamp(most, 0, max_updates_)));
        acc_ -= run * frequency_;
        if (acc_ / frequency_ > keep) acc_ = acc_ % frequency_ + keep * frequency_;
        return static_cast<int>(run);
    }

    // Input has come: one update, the held step, runs at once for it, and
    // the next is a whole step from now. What else was due (a rest batch's
    // backlog) is dropped rather than run behind the input's update, where
    // its frames would be skipped: on a still screen only timers could
    // count in them, and they end those steps later. 0, and nothing changes,
    // when not one step has passed since the last update: the input then
    // waits for ticks_to_spend().
    int spend(std::uint64_t now) {
        take_time(now);
        if (acc_ < frequency_) return 0;
        acc_ = 0;
        holding_ = false;
        return 1;
    }

    // Ticks from `now` until the next update is due (0 when one is due).
    std::uint64_t ticks_to_next(std::uint64_t now) const { return ticks_to_due(1, now); }

    // Ticks from `now` until `n` updates are due (0 when they are).
    std::uint64_t ticks_to_due(int n, std::uint64_t now) const {
        return ticks_until(static_cast<std::uint64_t>(std::max(n, 1)) + held(), now);
    }

    // Ticks from `now` until spend() would run an update.
    std::uint64_t ticks_to_spend(std::uint64_t now) const { return ticks_until(1, now); }

    int max_updates() const { return max_updates_; }

    std::uint64_t frequency() const { return frequency_; }

private:
    std::uint64_t held() const { return holding_ ? 1 : 0; }

    void take_time(std::uint64_t now) {
        if (now > last_) acc_ += (now - last_) * rate_;
        last_ = now;
    }

    std::uint64_t ticks_until(std::uint64_t steps, std::uint64_t now) const {
        const std::uint64_t acc = acc_ + (now > last_ ? (now - last_) * rate_ : 0);
        const std::uint64_t need = steps * frequency_;
        if (acc >= need) return 0;
        return (need - acc + rate_ - 1) / rate_;
    }

    std::uint64_t frequency_, rate_;
    int max_updates_;
    std::uint64_t last_ = 0;
    std::uint64_t acc_ = 0;  // ticks x rate not yet turned into updates
    bool holding_ = false;
};

}  // namespace tf::common
