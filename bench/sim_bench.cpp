// The simulator's speed: frames per second of a 4x4 board in busy play, as
// `twofold-sim` runs it, without the trace, with the trace (one JSON line a
// frame written to /dev/null) and with the trace and its draw commands.
// "allocs/frame" counts the allocations the trace writer makes per frame
// once it has warmed up; it should be 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "game/globals.hpp"
#include "platform/headless/headless.hpp"
#include "platform/common/trace.hpp"
#include "app/screens.hpp"
#include "game/screens.hpp"

// Allocations made by this thread so far (alloc_count_bench.cpp).
std::uint64_t allocations_so_far();

namespace {

enum class Trace { None, Frames, FramesAndDraws };

void BM_Simulator(benchmark::State& state, Trace trace) {
    tf::Headless::Options o;
    o.settings_dir = std::filesystem::temp_directory_path() / "twofold-bench";
    tf::Headless sim(o);
    tf::register_screens(sim.runtime());
    globals(sim.runtime()).music_started = 0;
    sim.runtime().open_screen(tf::kBoard4Screen);
    std::FILE* out = std::fopen("/dev/null", "w");
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    tf::TraceWriter writer;

    // Swipes over the board as a script makes them: a press, the release one
    // frame later 100 units away, every 12 frames, in turning directions.
    std::uint64_t frame = 0, trace_allocations = 0;
    auto one_frame = [&] {
        const int phase = static_cast<int>(frame % 12);
        const int dir = static_cast<int>((frame / 12) % 4);
        if (phase == 0) sim.press(320, 730);
        if (phase == 1)
            sim.release(320 + (dir == 0 ? 100 : dir == 1 ? -100 : 0), 730 + (dir == 2 ? -100 : dir == 3 ? 100 : 0));
        ++frame;
        sim.step();
        if (trace == Trace::None) return;
        const std::uint64_t before = allocations_so_far();
        const std::string_view line = writer.frame(sim.runtime(), trace == Trace::FramesAndDraws);
        std::fwrite(line.data(), 1, line.size(), out);
        trace_allocations += allocations_so_far() - before;
    };
    // The first frames grow the trace buffer to the longest frame.
    for (int i = 0; i < 2000; ++i) one_frame();
    trace_allocations = 0;
    for (auto _ : state) one_frame();
    std::fclose(out);
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(trace_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_Simulator, untraced, Trace::None);
BENCHMARK_CAPTURE(BM_Simulator, traced, Trace::Frames);
BENCHMARK_CAPTURE(BM_Simulator, traced_draws, Trace::FramesAndDraws);

}  // namespace
