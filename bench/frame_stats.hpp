// Frame intervals from a frame log (platform/sdl/frame_log.hpp), as the
// player sees them:
//  - a frame presented right after another presented frame: the time between
//    the two presents (a stall anywhere in the loop lengthens it);
//  - a frame that starts a change on a still screen, or after a rest batch:
//    the time its turn took from waking to the present (the wait before it
//    was the screen standing still, not a dropped frame).
// Turns that present nothing show nothing and give no interval.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/frame_log.hpp"

namespace tf::bench {

using sdl::Turn;

// Reads "wake end updates presented rested" lines; stops at the first bad line.
inline std::vector<Turn> read_turns(std::istream& in) {
    std::vector<Turn> turns;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        Turn t;
        long long wake = 0, end = 0;
        int presented = 0, rested = 0;
        if (!(ls >> wake >> end >> t.updates >> presented >> rested)) break;
        t.wake_ns = wake;
        t.end_ns = end;
        t.presented = presented != 0;
        t.rested = rested != 0;
        turns.push_back(t);
    }
    return turns;
}

// Intervals in milliseconds of the presented frames of turns whose wake lies in
// [from_ns, to_ns).
inline std::vector<double> frame_intervals(const std::vector<Turn>& turns, std::int64_t from_ns = INT64_MIN,
                                           std::int64_t to_ns = INT64_MAX) {
    std::vector<double> out;
    const Turn* last_present = nullptr;
    bool still = true;  // no frame presented since the screen last stood still
    for (const Turn& t : turns) {
        if (t.rested) still = true;
        if (!t.presented) {
            if (t.updates > 0) still = true;
            continue;
        }
        const std::int64_t since = still || !last_present ? t.wake_ns : last_present->end_ns;
        if (t.wake_ns >= from_ns && t.wake_ns < to_ns) out.push_back(static_cast<double>(t.end_ns - since) / 1e6);
        last_present = &t;
        still = false;
    }
    return out;
}

struct Distribution {
    std::size_t count = 0;
    double p50 = 0, p90 = 0, p99 = 0, p999 = 0, max = 0;
    // Frames up to 17, 20, 25, 33 ms and over 33 ms.
    static constexpr std::array<double, 4> kEdges{17, 20, 25, 33};
    std::array<std::size_t, kEdges.size() + 1> buckets{};
};

// Nearest-rank percentiles.
inline Distribution distribution(std::vector<double> v) {
    Distribution d;
    d.count = v.size();
    if (v.empty()) return d;
    std::sort(v.begin(), v.end());
    auto rank = [&](double p) {
        const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
        return v[std::clamp<std::size_t>(i, 1, v.size()) - 1];
    };
    d.p50 = rank(0.50);
    d.p90 = rank(0.90);
    d.p99 = rank(0.99);
    d.p999 = rank(0.999);
    d.max = v.back();
    for (double x : v) {
        std::size_t b = 0;
        while (b < Distribution::kEdges.size() && x > Distribution::kEdges[b]) ++b;
        ++d.buckets[b];
    }
    return d;
}

// The end of the first presented turn, or -1.
inline std::int64_t first_present_ns(const std::vector<Turn>& turns) {
    for (const Turn& t : turns)
        if (t.presented) return t.end_ns;
    return -1;
}

// The longest turn, wake to end, of those waking in [from_ns, to_ns), in milliseconds.
inline double longest_turn_ms(const std::vector<Turn>& turns, std::int64_t from_ns = INT64_MIN,
                              std::int64_t to_ns = INT64_MAX) {
    std::int64_t m = 0;
    for (const Turn& t : turns)
        if (t.wake_ns >= from_ns && t.wake_ns < to_ns) m = std::max(m, t.end_ns - t.wake_ns);
    return static_cast<double>(m) / 1e6;
}

}  // namespace tf::bench
