// A game's simulator (twofold-sim for Twofold): the real game on the
// headless backend, for tests, replays, bug reports and benchmarks. A replay
// is a seed, a settings folder and a script of pointer events; the output is
// one JSON object per frame.
#include "platform/headless/simulate.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/headless/headless.hpp"
#include "platform/headless/version.hpp"
#include "platform/common/replay.hpp"
#include "platform/common/trace.hpp"

namespace tf {
namespace {

// The screens --screen opens: the game's, but the first, which is where a
// run without --screen begins.
bool sim_screen(const GameDescription& game, std::string_view name) {
    for (std::size_t i = 1; i < game.screens.size(); ++i)
        if (game.screens[i] == name) return true;
    return false;
}

std::string usage(const GameDescription& game) {
    std::string screens;
    for (std::string_view s : game.screens)
        if (sim_screen(game, s)) screens += (screens.empty() ? "" : "|") + std::string(s);
    const std::string program = std::string(game.program) + "-sim";
    return "usage: " + program + " [--seed N] [--settings DIR] [--assets DIR]" +
           (screens.empty() ? "" : " [--screen " + screens + "]") + "\n" + std::string(program.size() + 8, ' ') +
           "[--frames N] [--input FILE] [--record FILE] [--trace] [--draws]\n" + "       " + program +
           " --replay FILE [--settings DIR] [--assets DIR] [--trace] [--draws]\n";
}

const char* kDetails =
    "  --seed N     0 to 18446744073709551615 (default 1)\n"
    "  --assets DIR the folder of the asset manifests (default: the checkout's)\n"
    "  --frames N   frames to run, from 1 (default 1)\n"
    "  --input FILE one event a line: 'F press X Y', 'F release X Y', 'F key KEY' (KEY: left, right,\n"
    "               up, down, tab, shift-tab, enter, space, escape, backspace, ctrl-z);\n"
    "               '#' starts a comment; at most 8 MiB and 1024 characters a line\n"
    "  --record FILE write the run as a replay (its seeds, input, settings and digests)\n"
    "  --replay FILE play a recorded replay update for update, its settings in a fresh\n"
    "               folder (--settings: an empty one that is kept), checking every digest\n";

int usage_error(const GameDescription& game, const std::string& message) {
    std::cerr << game.program << "-sim: " << message << "\n" << usage(game);
    return 2;
}

// A whole number from 0 to 2^64 - 1, digits only.
bool parse_count(const std::string& s, unsigned long long& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// Scripts are a few kilobytes; a bound keeps a mistaken file (a device, a
// log, /dev/zero) from filling the memory before it is refused.
constexpr std::size_t kMaxScriptBytes = 8u << 20;

// Reads the script at `path` into `text`; on failure returns what is wrong.
std::string read_script(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read the input file '" + path + "'";
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return "the input '" + path + "' is a folder, not a script";
    }
    char buf[1 << 16];
    std::string why;
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        if (text.size() + n > kMaxScriptBytes) {
            why = "the input file '" + path + "' is larger than " + std::to_string(kMaxScriptBytes >> 20) +
                  " MiB, more than any script";
            break;
        }
        text.append(buf, n);
    }
    if (why.empty() && std::ferror(f)) why = "cannot read the input file '" + path + "'";
    std::fclose(f);
    return why;
}

// Plays the replay at `path` (see platform/common/replay.hpp); 0 when every
// digest held, 1 at the first that did not, 2 when it cannot be played.
int play_replay(const GameDescription& game, const std::string& path, std::string settings, const std::string& assets,
                bool trace, bool draws) {
    const std::string program = std::string(game.program) + "-sim";
    std::string text;
    if (std::string why = read_script(path, text); !why.empty()) return usage_error(game, why);
    std::string error;
    const auto replay = common::parse_replay(text, game, &error);
    if (!replay) {
        std::cerr << program << ": " << path << ": " << error << "\n";
        return 2;
    }
    if (replay->rules != game.rules) {
        std::cerr << program << ": " << path << ": recorded by " << game.program << " " << replay->version
                  << ", whose rules (" << replay->rules << ") differ from this one's (" << game.rules << ", "
                  << game.program << " " << headless::kVersion << "): it cannot be replayed here\n";
        return 2;
    }

    // A fresh folder holding the files as they were at the start: a given
    // one must be empty (it is kept, to be compared afterwards).
    std::error_code ec;
    const bool temporary = settings.empty();
    if (temporary) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) return usage_error(game, "cannot create a temporary settings folder");
        settings = tmpl;
    } else {
        std::filesystem::create_directories(settings, ec);
        if (!std::filesystem::is_directory(settings) || !std::filesystem::is_empty(settings, ec))
            return usage_error(game, "a replay's settings folder '" + settings + "' must be new or empty");
    }
    bool ok = true;
    for (const common::ReplayFile& f : replay->files) {
        std::string why;
        if (f.text && !common::write_file_atomically(std::filesystem::path(settings) / f.name, *f.text, &why)) {
            std::cerr << program << ": " << why << "\n";
            ok = false;
        }
    }

    int status = ok ? 0 : 2;
    if (ok) {
        common::ReplayPlayer player(*replay);
        Headless::Options options;
        options.clock_seed = player.seeds();
        options.settings_dir = settings;
        options.asset_dir = assets;
        options.durable = !temporary;
        options.program = game.program;
        Headless sim(options);
        Runtime& rt = sim.runtime();
        game.start(rt);
        static char out_buffer[1 << 16];
        std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
        TraceWriter writer;
        // The focus as the recording backend kept it, for the trace.
        common::Focus focus;
        common::InputState taps;
        std::string why = player.check(rt);  // the seeds of the start
        for (std::uint64_t u = 1; why.empty() && u <= replay->end; ++u) {
            const Input in = player.input(u, &focus);
            focus.before_update(rt, taps);
            taps.take();
            rt.step(in);
            focus.refresh(rt);
            if (trace || u == replay->end) {
                const std::string_view line = writer.frame(rt, draws, &focus);
                std::fwrite(line.data(), 1, line.size(), stdout);
            }
            why = player.check(rt);
        }
        if (why.empty()) why = player.finish();
        if (std::fflush(stdout) != 0) status = 1;
        if (!why.empty()) {
            std::cerr << program << ": " << path << ": " << why << "\n";
            status = 1;
        }
    }
    if (temporary) std::filesystem::remove_all(settings, ec);
    return status;
}

}  // namespace

int simulate(const GameDescription& game, int argc, char** argv) {
    const auto usage_error = [&game](const std::string& message) { return tf::usage_error(game, message); };
    unsigned long long seed = 1, frames = 1;
    std::string settings, screen, input, assets, record, replay;
    bool seed_given = false, frames_given = false;
    bool trace = false, draws = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--seed") {
            if (!value(v) || !parse_count(v, seed)) return usage_error("--seed needs a whole number below 2^64");
            seed_given = true;
        } else if (arg == "--frames") {
            // Without a frame there is nothing to print: refused rather than a silent success.
            if (!value(v) || !parse_count(v, frames) || frames == 0)
                return usage_error("--frames needs a whole number from 1");
            frames_given = true;
        } else if (arg == "--settings") {
            if (!value(settings)) return usage_error("--settings needs a folder");
        } else if (arg == "--assets") {
            if (!value(assets)) return usage_error("--assets needs a folder");
        } else if (arg == "--screen") {
            if (!value(screen)) return usage_error("--screen needs a screen name");
            if (!sim_screen(game, screen))
                return usage_error("unknown screen '" + screen + "'");
        } else if (arg == "--input") {
            if (!value(input)) return usage_error("--input needs a file");
        } else if (arg == "--record") {
            if (!value(record)) return usage_error("--record needs a file");
        } else if (arg == "--replay") {
            if (!value(replay)) return usage_error("--replay needs a file");
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--draws") {
            draws = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage(game) << kDetails;
            return 0;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }

    if (!replay.empty()) {
        // The replay holds the seeds, the input and the length of the run.
        if (seed_given || frames_given || !input.empty() || !screen.empty() || !record.empty())
            return usage_error("--replay takes no --seed, --frames, --input, --screen or --record");
        return play_replay(game, replay, settings, assets, trace, draws);
    }
    // A replay begins where the game does.
    if (!record.empty() && !screen.empty()) return usage_error("--record takes no --screen");

    std::vector<ScriptEvent> events;
    if (!input.empty()) {
        std::string text;
        if (std::string why = read_script(input, text); !why.empty()) return usage_error(why);
        std::string error;
        auto parsed = parse_script(text, &error);
        if (!parsed) return usage_error(input + ": " + error);
        events = std::move(*parsed);
    }

    std::error_code ec;
    bool temporary = false;
    if (settings.empty()) {
        // A fresh folder, so that a run never reads a player's settings.
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(game.program) + "-sim-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) return usage_error("cannot create a temporary settings folder");
        settings = tmpl;
        temporary = true;
    } else {
        std::filesystem::create_directories(settings, ec);
        if (!std::filesystem::is_directory(settings))
            return usage_error("cannot use the settings folder '" + settings + "'");
    }

    std::unique_ptr<common::ReplayRecorder> recorder;
    if (!record.empty())
        recorder = std::make_unique<common::ReplayRecorder>(game, headless::kVersion,
                                                             common::read_settings_files(game, settings));

    Headless::Options options;
    options.seed = seed;
    if (recorder) options.clock_seed = recorder->seeds([seed] { return seed; });
    options.settings_dir = settings;
    options.asset_dir = assets;
    options.durable = !temporary;  // a folder of its own, removed at the end: nothing to keep through a power cut
    options.program = game.program;
    Headless sim(options);
    Runtime& rt = sim.runtime();
    if (screen.empty()) game.start(rt);
    else game.start_on(rt, screen);
    sim.script(std::move(events));
    if (recorder) sim.focus().on_key = [r = recorder.get()](common::NavKey k) { r->nav(k); };

    // A traced run writes several kilobytes a frame: hand them on in large blocks.
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    TraceWriter writer;
    for (unsigned long long f = 1; f <= frames; ++f) {
        if (recorder) recorder->begin();
        sim.step();
        if (recorder) recorder->end(rt);
        if (trace || f == frames) {
            const std::string_view line = writer.frame(rt, draws, &sim.focus());
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    }
    const bool flushed = std::fflush(stdout) == 0;
    bool recorded = true;
    if (recorder) {
        std::string why;
        recorded = common::write_file_atomically(record, recorder->finish(rt), &why);
        if (!recorded) std::cerr << game.program << "-sim: " << why << "\n";
    }
    if (temporary) std::filesystem::remove_all(settings, ec);
    return flushed && recorded ? 0 : 1;
}

}  // namespace tf
