// What a best-score write costs the frame: an access that raises a best,
// with the file replaced at once (headless, browser) or by the writer thread
// (desktop); and how long the writer takes to get a write to the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "store/settings.hpp"

namespace {

std::filesystem::path bench_folder() {
    std::string t = (std::filesystem::temp_directory_path() / "twofold-settings-bench-XXXXXX").string();
    if (!::mkdtemp(t.data())) return std::filesystem::temp_directory_path();
    return t;
}

void BM_BestScoreAccessOnTheGameThread(benchmark::State& state) {
    const auto folder = bench_folder();
    tf::SettingsOptions o;
    o.mode = state.range(0) ? tf::SettingsMode::Background : tf::SettingsMode::Synchronous;
    {
        tf::SettingsStore store(folder, o);
        double score = 0;
        for (auto _ : state) {
            tf::IniFile f = store.open("top.ini");
            f.raise("top", "one", ++score);
        }
        state.SetLabel(state.range(0) ? "writer thread" : "synchronous");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BestScoreAccessOnTheGameThread)->Arg(0)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BestScoreAccessOnTheGameThread)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From the close of an access to the end of its replace on the disk.
void BM_WriteReachesTheDisk(benchmark::State& state) {
    const auto folder = bench_folder();
    std::atomic<int> done{0};
    tf::SettingsOptions o;
    o.mode = tf::SettingsMode::Background;
    o.persisted = [&](const std::string&) { done.fetch_add(1); };
    {
        tf::SettingsStore store(folder, o);
        double score = 0;
        for (auto _ : state) {
            const int before = done.load();
            store.open("top.ini").raise("top", "one", ++score);
            while (done.load() == before) std::this_thread::yield();
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteReachesTheDisk)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
