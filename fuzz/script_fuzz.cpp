// libFuzzer target for event scripts: any bytes are read as a simulator
// script; a script that parses is played on the real game from one of a
// few starts (the first byte picks it), and after every frame the game's
// invariants must hold and every settings file written must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/screens.hpp"
#include "game/globals.hpp"
#include "platform/headless/headless.hpp"
#include "tests/support/invariants.hpp"
#include "game/screens.hpp"

namespace {

// The longest run one input gets: scripts past it are cut there.
constexpr std::uint64_t kMaxFrames = 3000;

struct Start {
    const char* screen;
    const char* type_ini;  // nullptr: no file
};
const Start kStarts[] = {
    {tf::kStartScreen, nullptr},
    {tf::kMenuScreen, nullptr},
    {tf::kBoard3Screen, nullptr},
    {tf::kBoard4Screen, nullptr},
    {tf::kBoard4Screen, "[type]\ntype=2\ntype1=4\ntype2=4\nplay=0\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\ntype1=2\ntype2=1\nplay=0\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\nplay=1\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\nplay=2\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\nplay=3\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\nplay=4\n"},
    {tf::kBoard4Screen, "[type]\ntype=2\nplay=5\n"},
    {tf::kStartScreen, "[type]\ntype=1\n"},
};

void require(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "script-fuzz: %s\n", what.c_str());
    __builtin_trap();
}

// One settings folder for the process, emptied before every input, so that
// an input replays alone.
const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "twofold-script-fuzz-XXXXXX").string();
        require(::mkdtemp(tmpl.data()) != nullptr, "no temporary folder");
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Start& start = kStarts[data[0] % std::size(kStarts)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    auto events = tf::parse_script(text, &error);
    if (!events) {
        require(!error.empty(), "a refused script without a message");
        return 0;
    }
    std::uint64_t frames = 1;
    for (const tf::ScriptEvent& e : *events) {
        require(e.frame >= 1, "an event before the first frame");
        if (e.frame <= kMaxFrames) frames = std::max(frames, e.frame);
    }
    frames = std::min(kMaxFrames, frames + 120);  // and a little after the last event

    const std::filesystem::path& dir = folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry, ec);
    if (start.type_ini) std::ofstream(dir / "type.ini") << start.type_ini;

    tf::test::SettingsCheck check(dir);
    tf::Headless::Options o;
    o.seed = size;
    o.settings_dir = dir;
    o.settings_written = [&](const std::string& file) { check.written(file); };
    tf::Headless sim(o);
    tf::Runtime& rt = sim.runtime();
    tf::register_screens(rt);
    if (start.screen != std::string_view(tf::kStartScreen)) globals(rt).music_started = 0;
    rt.open_screen(start.screen);
    sim.script(std::move(*events));
    for (std::uint64_t f = 1; f <= frames; ++f) {
        sim.step();
        const std::string broken = tf::test::broken_invariant(rt);
        require(broken.empty(), "frame " + std::to_string(f) + ": " + broken);
        require(check.failure().empty(), "frame " + std::to_string(f) + ": " + check.failure());
    }
    return 0;
}
