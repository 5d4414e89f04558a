#include <benchmark/benchmark.h>

#include "platform/headless/headless.hpp"
#include "app/screens.hpp"

// One frame of the game at rest: the cost that an idle screen pays 60 times a second.
static void BM_IdleFrame(benchmark::State& state) {
    tf::Headless::Options o;
    o.settings_dir = std::filesystem::temp_directory_path();
    tf::Headless sim(o);
    tf::start_game(sim.runtime());
    for (auto _ : state) benchmark::DoNotOptimize(&sim.step());
}
BENCHMARK(BM_IdleFrame);
