// twofold-frame-stats LOG [FROM_NS [TO_NS]]: the frame intervals of a frame
// log (TWOFOLD_FRAME_LOG) as one line of key=value pairs, for tools/bench.sh.
// FROM_NS "first" starts after the first presented frame (start-up is a
// figure of its own).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "bench/frame_stats.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: twofold-frame-stats LOG [FROM_NS [TO_NS]]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "twofold-frame-stats: cannot read %s\n", argv[1]);
        return 2;
    }
    const auto turns = tf::bench::read_turns(in);
    const std::int64_t from = argc <= 2                         ? INT64_MIN
                              : std::string_view(argv[2]) == "first" ? tf::bench::first_present_ns(turns) + 1
                                                                     : std::strtoll(argv[2], nullptr, 10);
    const std::int64_t to = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : INT64_MAX;
    const auto d = tf::bench::distribution(tf::bench::frame_intervals(turns, from, to));
    std::printf("first_present_ns=%lld frames=%zu p50=%.2f p90=%.2f p99=%.2f p999=%.2f max=%.2f longest_turn=%.2f",
                static_cast<long long>(tf::bench::first_present_ns(turns)), d.count, d.p50, d.p90, d.p99, d.p999, d.max,
                tf::bench::longest_turn_ms(turns, from, to));
    const char* names[] = {"le17", "le20", "le25", "le33", "gt33"};
    for (std::size_t i = 0; i < d.buckets.size(); ++i) std::printf(" %s=%zu", names[i], d.buckets[i]);
    std::printf("\n");
    return 0;
}
