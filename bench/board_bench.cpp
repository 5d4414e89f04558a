#include <benchmark/benchmark.h>

#include <filesystem>

#include <memory>

#include "app/twofold_game.hpp"
#include "platform/common/replay.hpp"
#include "platform/headless/headless.hpp"
#include "app/screens.hpp"
#include "game/screens.hpp"

namespace {

tf::Headless make_board(const char* screen) {
    tf::Headless::Options o;
    o.settings_dir = std::filesystem::temp_directory_path() / "twofold-bench";
    tf::Headless sim(o);
    tf::register_screens(sim.runtime());
    sim.runtime().open_screen(screen);
    return sim;
}

// A board at rest: what every frame costs while the player thinks.
void BM_BoardAtRest(benchmark::State& state, const char* screen) {
    tf::Headless sim = make_board(screen);
    sim.run(10);
    for (auto _ : state) benchmark::DoNotOptimize(&sim.step());
}
BENCHMARK_CAPTURE(BM_BoardAtRest, board4, tf::kBoard4Screen);
BENCHMARK_CAPTURE(BM_BoardAtRest, board3, tf::kBoard3Screen);

// Continuous play: a key swipe every 12 frames (slide, spawn and all), so the
// figure is the mean cost of a frame during busy play.
void BM_BoardInPlay(benchmark::State& state, const char* screen) {
    tf::Headless sim = make_board(screen);
    static const tf::Key keys[] = {tf::Key::Left, tf::Key::Down, tf::Key::Right, tf::Key::Up};
    int frame = 0;
    for (auto _ : state) {
        if (frame % 12 == 0) sim.key(keys[(frame / 12) % 4]);
        ++frame;
        benchmark::DoNotOptimize(&sim.step());
    }
}
BENCHMARK_CAPTURE(BM_BoardInPlay, board4, tf::kBoard4Screen);
BENCHMARK_CAPTURE(BM_BoardInPlay, board3, tf::kBoard3Screen);

// The same play recorded as the desktop records it (the recorder around
// every update, its digests included): beside BM_BoardInPlay, what
// recording adds to a frame. A fresh recorder every ten minutes of play,
// outside the timing, so the figure is never of one stopped at its bound.
void BM_BoardInPlayRecorded(benchmark::State& state, const char* screen) {
    tf::Headless sim = make_board(screen);
    static const tf::Key keys[] = {tf::Key::Left, tf::Key::Down, tf::Key::Right, tf::Key::Up};
    auto recorder = std::make_unique<tf::common::ReplayRecorder>(tf::twofold_game(), "bench",
                                                                   std::vector<tf::common::ReplayFile>{});
    int frame = 0;
    for (auto _ : state) {
        if (frame % 36000 == 35999) {
            state.PauseTiming();
            recorder = std::make_unique<tf::common::ReplayRecorder>(tf::twofold_game(), "bench",
                                                                     std::vector<tf::common::ReplayFile>{});
            state.ResumeTiming();
        }
        if (frame % 12 == 0) sim.key(keys[(frame / 12) % 4]);
        ++frame;
        recorder->begin();
        benchmark::DoNotOptimize(&sim.step());
        recorder->end(sim.runtime());
    }
}
BENCHMARK_CAPTURE(BM_BoardInPlayRecorded, board4, tf::kBoard4Screen);

}  // namespace
