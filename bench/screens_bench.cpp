// The update and draw-list cost of the screens the board benchmarks leave
// out, each at its busiest: the menu while its panels slide in and out, and
// every challenge level of the 4x4 board in continuous play.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/headless.hpp"
#include "app/screens.hpp"
#include "game/screens.hpp"

namespace {

namespace fs = std::filesystem;

// The headless game writes its settings files in the frame (the desktop hands
// them to a writer thread), so they go to memory where the machine has it:
// a frame's cost, not the disk's.
fs::path settings_with(const std::string& name, const std::string& type_ini) {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("twofold-bench-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!type_ini.empty()) std::ofstream(dir / "type.ini") << type_ini;
    return dir;
}

// The menu with a panel always on the move: the size panel is opened, then
// left through its back button, over and over.
void BM_MenuPanels(benchmark::State& state) {
    tf::Headless::Options o;
    o.settings_dir = settings_with("menu", "");
    tf::Headless sim(o);
    tf::register_screens(sim.runtime());
    sim.runtime().open_screen(tf::kMenuScreen);
    sim.run(60);
    int frame = 0;
    for (auto _ : state) {
        const int phase = frame % 120;
        if (phase == 0) sim.press(320, 400);    // the size button
        if (phase == 1) sim.release(320, 400);
        if (phase == 60) sim.press(120, 1000);  // the back button, where it rests
        if (phase == 61) sim.release(120, 1000);
        ++frame;
        benchmark::DoNotOptimize(&sim.step());
    }
}
BENCHMARK(BM_MenuPanels);

// A challenge level in continuous play: a key swipe every 12 frames, so the
// level's after-move effect and its markings run as often as play allows.
void BM_ChallengeInPlay(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    tf::Headless::Options o;
    o.settings_dir = settings_with("challenge" + std::to_string(level),
                                   "[type]\ntype=2\nplay=" + std::to_string(level) + "\n");
    tf::Headless sim(o);
    tf::register_screens(sim.runtime());
    sim.runtime().open_screen(tf::kBoard4Screen);
    static const tf::Key keys[] = {tf::Key::Left, tf::Key::Down, tf::Key::Right, tf::Key::Up};
    int frame = 0;
    for (auto _ : state) {
        if (frame % 12 == 0) sim.key(keys[(frame / 12) % 4]);
        ++frame;
        benchmark::DoNotOptimize(&sim.step());
    }
}
BENCHMARK(BM_ChallengeInPlay)->DenseRange(1, 5);

}  // namespace
