// The update clock: a fixed number of updates per second from a free-running
// counter, with a cap on how many run at once so that a stall (a slow disk,
// a debugger, a suspended laptop) never turns into a burst of catch-up
// updates. Counts in counter ticks times the rate, so no rounding drifts.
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
    void make_due() { acc_ = std::max(acc_, frequency_); }

    // How many updates are due at `now`; at most max_updates, the rest of a
    // longer backlog is dropped.
    int advance(std::uint64_t now) {
        if (now > last_) acc_ += (now - last_) * rate_;
        last_ = now;
        std::uint64_t due = acc_ / frequency_;
        acc_ %= frequency_;
        return static_cast<int>(std::min<std::uint64_t>(due, static_cast<std::uint64_t>(max_updates_)));
    }

    // Ticks from `now` until the next update is due (0 when one is due).
    std::uint64_t ticks_to_next(std::uint64_t now) const { return ticks_to_due(1, now); }

    // Ticks from `now` until `n` updates are due (0 when they are).
    std::uint64_t ticks_to_due(int n, std::uint64_t now) const {
        const std::uint64_t acc = acc_ + (now > last_ ? (now - last_) * rate_ : 0);
        const std::uint64_t need = static_cast<std::uint64_t>(std::max(n, 1)) * frequency_;
        if (acc >= need) return 0;
        return (need - acc + rate_ - 1) / rate_;
    }

    int max_updates() const { return max_updates_; }

    std::uint64_t frequency() const { return frequency_; }

private:
    std::uint64_t frequency_, rate_;
    int max_updates_;
    std::uint64_t last_ = 0;
    std::uint64_t acc_ = 0;  // ticks x rate not yet turned into updates
};

}  // namespace tf::common
