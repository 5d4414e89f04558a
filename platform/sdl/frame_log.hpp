// A record of the loop's turns for the benchmarks (tools/bench.sh): when each
// turn woke, when its work ended, how many updates it ran, whether it
// presented, whether it woke from a rest, when its first update began
// and whether that took input, and whether it showed a screen's first frame. Kept in memory and written as text once, at the end, so that
// keeping it costs a frame nothing; only kept when TWOFOLD_FRAME_LOG names a
// file. Times are steady-clock nanoseconds, the clock a parent process can
// read too, so start-up can be measured from before the program ran.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tf::sdl {

struct Turn {
    std::int64_t wake_ns = 0, end_ns = 0;
    int updates = 0;
    bool presented = false;
    bool rested = false;  // the loop slept a rest batch (or for input) before this turn
    bool input = false;   // its first update took a press, a release or a key
    std::int64_t update_ns = 0;  // when its first update began (0: it ran none)
    // When its present began drawing, and when it handed the frame to
    // SDL_RenderPresent (0: it presented nothing): where a long turn went.
    std::int64_t draw_ns = 0, swap_ns = 0;
    bool first = false;  // it presented a screen's first frame
};

inline std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class FrameLog {
public:
    // Turns kept at most: an hour at 60 turns a second; later ones are dropped.
    static constexpr std::size_t kCapacity = 60 * 60 * 60;

    explicit FrameLog(std::string path = {}) : path_(std::move(path)) {
        if (on()) turns_.reserve(kCapacity);  // address space only: pages are touched as turns come
    }
    // From the variable named (the game's prefix and FRAME_LOG: TWOFOLD_FRAME_LOG);
    // off when it is unset or empty.
    static FrameLog from_environment(const std::string& variable) {
        const char* p = std::getenv(variable.c_str());
        return FrameLog(p ? p : "");
    }
    bool on() const { return !path_.empty(); }

    void add(const Turn& t) {
        if (on() && turns_.size() < kCapacity) turns_.push_back(t);
    }
    // "wake_ns end_ns updates presented rested input update_ns draw_ns swap_ns first" a line. False when it cannot be written.
    bool write() const {
        if (!on()) return true;
        FILE* f = std::fopen(path_.c_str(), "w");
        if (!f) return false;
        for (const Turn& t : turns_)
            std::fprintf(f, "%lld %lld %d %d %d %d %lld %lld %lld %d\n", static_cast<long long>(t.wake_ns),
                         static_cast<long long>(t.end_ns), t.updates, t.presented ? 1 : 0, t.rested ? 1 : 0,
                         t.input ? 1 : 0, static_cast<long long>(t.update_ns), static_cast<long long>(t.draw_ns),
                         static_cast<long long>(t.swap_ns), t.first ? 1 : 0);
        return std::fclose(f) == 0;
    }
    const std::vector<Turn>& turns() const { return turns_; }

private:
    std::string path_;
    std::vector<Turn> turns_;
};

}  // namespace tf::sdl
