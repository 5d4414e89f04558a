// Long random play through the whole game, with the game's invariants
// checked after every frame and every settings file read back after every
// write (support/invariants.hpp).
//
// The runs start on every screen and with every custom setting (0 to 4
// blocked cells, 0 to 4 extra tiles) and every challenge level in
// "type.ini", from the start screen and straight on the board; further runs
// walk the menu from its start, through its panels and the challenge picker.
// Input is random: swipes over the board, taps anywhere and on what the
// screen shows (its buttons), arrow keys, pauses. The background music is
// followed as the desktop's one music stream plays it (TrackCheck).
//
// TWOFOLD_SOAK_FRAMES sets the frames of the whole soak (default 700,000,
// 10,000 a run, a few seconds); CI runs 10 million in the release build and 1 million
// under the sanitizers. The runs share the machine's cores
// (TWOFOLD_SOAK_THREADS, default all of them).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/screens.hpp"
#include "board4/cell.hpp"
#include "challenge/levels.hpp"
#include "game/globals.hpp"
#include "game/scales.hpp"
#include "platform/headless/headless.hpp"
#include "menu/menu.hpp"
#include "music/music.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/invariants.hpp"

namespace tf {
namespace {

struct Case {
    std::string name;
    std::string type_ini;  // "" for no file
    std::string screen;    // where the run starts
    bool walk_menu = false;  // taps only, most of them on what the screen shows
    // The first board the run must reach, when its start decides it.
    std::string board;
    int blocked = 0, extra = 0, level = 0;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"start, no files", "", kStartScreen, false, "", 0, 0, 0});
    out.push_back({"menu", "", "rm_game", false, "", 0, 0, 0});
    out.push_back({"start to 3x3", "[type]\ntype=1\n", kStartScreen, false, "rm_game_3", 0, 0, 0});
    out.push_back({"3x3", "", "rm_game_3", false, "rm_game_3", 0, 0, 0});
    for (const char* screen : {kStartScreen, "rm_game_4"}) {
        const std::string from = screen == std::string(kStartScreen) ? "start to " : "";
        for (int blocked = 0; blocked <= 4; ++blocked)
            for (int extra = 0; extra <= 4; ++extra)
                out.push_back({from + "4x4 blocked " + std::to_string(blocked) + " extra " + std::to_string(extra),
                               "[type]\ntype=2\ntype1=" + std::to_string(blocked) + "\ntype2=" + std::to_string(extra) +
                                   "\nplay=0\n",
                               screen, false, "rm_game_4", blocked, extra, 0});
        for (int level = 1; level <= static_cast<int>(levels().size()); ++level)
            out.push_back({from + "challenge " + std::to_string(level),
                           "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(level) + "\n", screen, false,
                           "rm_game_4", 0, 0, level});
    }
    for (int k = 0; k < 6; ++k) out.push_back({"menu walk " + std::to_string(k), "", "rm_game", true, "", 0, 0, 0});
    return out;
}

struct Result {
    std::string failure;  // the first broken invariant, with its frame
    std::uint64_t frames = 0;
    std::uint64_t writes = 0;  // settings files written and read back
    std::uint64_t moves = 0;   // moves resolved on the boards
    std::string first_board;   // "rm_game_4 blocked 2 extra 3 level 0"
    bool picked_challenge = false;  // a challenge board opened from the menu
    std::uint64_t picker_frames = 0;  // frames with the challenge panel's buttons
    std::set<std::string> scales;  // "sprite@steps" of every even scale other than 1 drawn
};

// An even scale in hundredths, as the desktop rasterises it: "spr_bg3@130".
std::string scale_key(std::string_view sprite, double scale) {
    return std::string(sprite) + "@" + std::to_string(std::lround(std::abs(scale) * 100));
}

// The background music as the desktop plays it, fed each frame's sound
// commands: one stream, a looped play replacing what plays. Holds the game to
// the rules that make one stream enough: the tracks are only ever played
// looped and the other sounds only once; the first track starts once, and
// every later start (the music button) comes after a stop of all seven in
// the same frame; from the first start on exactly one track plays.
struct TrackCheck {
    std::set<std::string> playing;
    bool started = false;

    static bool is_track(const std::string& name) {
        for (int i = 0; i < kTrackCount; ++i)
            if (name == track_name(i)) return true;
        return false;
    }
    // "" while the rules hold, else what broke.
    std::string frame(const std::vector<SoundCommand>& sounds) {
        std::set<std::string> stopped;
        for (const SoundCommand& s : sounds) {
            if (s.kind == SoundCommand::Kind::Stop) {
                playing.erase(s.name);
                stopped.insert(s.name);
                continue;
            }
            if (is_track(s.name) != s.loop) return s.name + (s.loop ? " played looped" : " played once");
            if (!s.loop) continue;
            if (started)
                for (int i = 0; i < kTrackCount; ++i)
                    if (!stopped.contains(std::string(track_name(i))))
                        return s.name + " started while " + std::string(track_name(i)) + " was not stopped";
            started = true;
            playing.insert(s.name);
        }
        if (playing.size() > 1) return "two tracks at once: " + *playing.begin() + " and " + *playing.rbegin();
        if (started && playing.empty()) return "no track plays since the first was stopped";
        return "";
    }
};

std::string board_seen(Runtime& rt) {
    int blocked = 0;
    for (square* c : rt.find<square>()) blocked += c->wall == 1;
    return rt.screen() + " blocked " + std::to_string(blocked) + " extra " + std::to_string(int(globals(rt).max_extra_tiles)) +
           " level " + std::to_string(int(globals(rt).challenge_level));
}

Result soak(const Case& c, std::uint64_t seed, std::uint64_t frames) {
    Result r;
    test::TempDir dir;
    if (!c.type_ini.empty()) dir.write("type.ini", c.type_ini);
    test::SettingsCheck check(dir.path());
    Headless::Options o;
    o.seed = seed;
    o.settings_dir = dir.path();
    o.settings_written = [&](const std::string& file) { check.written(file); };
    Headless sim(o);
    Runtime& rt = sim.runtime();
    register_screens(rt);
    if (c.screen != kStartScreen) globals(rt).music_started = 0;  // as the start screen leaves it
    rt.open_screen(c.screen);

    std::mt19937_64 input(seed * 7919 + 1);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(input); };
    auto roll = [&](int n) { return static_cast<int>(input() % static_cast<std::uint64_t>(n)); };
    std::uint64_t wait = 0;  // frames until the next action
    bool holding = false;
    double release_x = 0, release_y = 0;
    std::uint64_t release_at = 0;
    std::string last_screen;  // so that a run opened on a board sees it as its first
    double last_pnt = globals(rt).move_phase;
    std::vector<Entity*> shown;
    TrackCheck tracks;

    for (std::uint64_t f = 1; f <= frames; ++f) {
        if (holding && f >= release_at) {
            sim.release(release_x, release_y);
            holding = false;
        }
        if (!holding && wait == 0) {
            const int a = roll(100);
            const bool on_board = rt.screen() == "rm_game_4" || rt.screen() == "rm_game_3";
            if (on_board && !c.walk_menu && a < 60) {
                // A swipe over the board: long enough to count, mostly.
                const double x = uniform(60, 580), y = uniform(450, 1000), len = uniform(20, 260);
                const int d = roll(4);
                sim.press(x, y);
                release_x = x + (d == 0 ? len : d == 1 ? -len : 0);
                release_y = y + (d == 2 ? -len : d == 3 ? len : 0);
                release_at = f + static_cast<std::uint64_t>(roll(4));
                holding = true;
                wait = static_cast<std::uint64_t>(roll(14));
            } else if (a < 96) {
                // A tap: on something the screen shows, or anywhere.
                double x = uniform(0, 640), y = uniform(0, 1136);
                if (roll(2) == 0) {
                    shown.clear();
                    rt.for_each_live([&](Entity& e) {
                        if (!e.sprite.empty()) shown.push_back(&e);
                    });
                    if (!shown.empty()) {
                        const Entity* e = shown[static_cast<std::size_t>(roll(static_cast<int>(shown.size())))];
                        x = e->x + uniform(-20, 20);
                        y = e->y + uniform(-20, 20);
                    }
                }
                sim.press(x, y);
                release_x = x;
                release_y = y;
                release_at = f + static_cast<std::uint64_t>(roll(3));
                holding = true;
                wait = static_cast<std::uint64_t>(roll(c.walk_menu ? 30 : 40));
            } else if (a < 99) {
                sim.key(static_cast<Key>(roll(4)));
                wait = static_cast<std::uint64_t>(roll(10));
            } else {
                wait = static_cast<std::uint64_t>(roll(200));  // a pause: timers and fades run out
            }
        } else if (wait > 0) {
            --wait;
        }
        const FrameOutput& out = sim.step();
        ++r.frames;
        if (std::string broken = tracks.frame(out.sounds); !broken.empty()) {
            r.failure = "frame " + std::to_string(f) + ": " + broken;
            return r;
        }
        for (const DrawCommand& draw : out.draws) {
            const auto* d = std::get_if<DrawSprite>(&draw);
            if (d && std::abs(d->xscale) == std::abs(d->yscale) && std::abs(d->xscale) != 1)
                r.scales.insert(scale_key(d->sprite, d->xscale));
        }

        if (std::string broken = test::broken_invariant(rt); !broken.empty()) {
            r.failure = "frame " + std::to_string(f) + ": " + broken;
            return r;
        }
        if (!check.failure().empty()) {
            r.failure = "frame " + std::to_string(f) + ": " + check.failure();
            return r;
        }
        const std::string& screen = rt.screen();
        if (screen != last_screen) {
            const bool board = screen == "rm_game_4" || screen == "rm_game_3";
            if (board && r.first_board.empty()) r.first_board = board_seen(rt);
            if (screen == "rm_game_4" && last_screen == "rm_game" && globals(rt).challenge_level >= 1) r.picked_challenge = true;
            last_screen = screen;
        }
        if (rt.exists<game_button4>()) ++r.picker_frames;
        if (globals(rt).move_phase == 12 && last_pnt != 12) ++r.moves;
        last_pnt = globals(rt).move_phase;
    }
    r.writes = check.writes();
    return r;
}

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return end && *end == '\0' && n > 0 ? n : fallback;
}

TEST(Soak, RandomPlayOverEveryScreenAndSettingKeepsEveryInvariant) {
    const std::vector<Case> all = cases();
    const std::uint64_t total = env_number("TWOFOLD_SOAK_FRAMES", 700000);
    const std::uint64_t per_case = (total + all.size() - 1) / all.size();
    const unsigned threads = static_cast<unsigned>(
        env_number("TWOFOLD_SOAK_THREADS", std::max(1u, std::thread::hardware_concurrency())));
    const std::uint64_t seed = env_number("TWOFOLD_SOAK_SEED", 1);

    std::vector<Result> results(all.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, all.size()); ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < all.size();) results[i] = soak(all[i], seed * 1000 + i, per_case);
        });
    for (auto& t : pool) t.join();

    std::uint64_t frames = 0, writes = 0, moves = 0, picker_frames = 0;
    bool picked = false;
    std::set<std::string> scales_drawn, scales_listed;
    for (const DrawnScale& d : kDrawnScales) scales_listed.insert(scale_key(d.sprite, d.scale));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        const Result& r = results[i];
        SCOPED_TRACE(c.name + " (seed " + std::to_string(seed * 1000 + i) + ")");
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.frames, per_case);
        // The run really played what its start set up.
        if (!c.board.empty() && r.failure.empty()) {
            EXPECT_EQ(r.first_board, c.board + " blocked " + std::to_string(c.blocked) + " extra " +
                                         std::to_string(c.extra) + " level " + std::to_string(c.level));
        }
        if (!c.board.empty() && per_case >= 10000) {
            EXPECT_GT(r.moves, per_case / 200) << "too few moves for a run that starts on a board";
        }
        frames += r.frames;
        writes += r.writes;
        moves += r.moves;
        picked = picked || r.picked_challenge;
        picker_frames += r.picker_frames;
        scales_drawn.insert(r.scales.begin(), r.scales.end());
    }
    // Every even scale drawn is one the desktop rasterises ahead (and, once
    // the runs are long enough to slide tiles on both boards, every listed
    // one is drawn).
    for (const std::string& s : scales_drawn)
        EXPECT_TRUE(scales_listed.contains(s)) << s << " is drawn but not in kDrawnScales";
    if (per_case >= 10000) {
        EXPECT_EQ(scales_drawn, scales_listed);
    }
    // The menu walks open the challenge panel and, through it, a challenge
    // board, once they are long enough to.
    if (per_case >= 10000) {
        EXPECT_GT(picker_frames, 0u) << "no run opened the challenge panel";
        EXPECT_TRUE(picked) << "no run opened a challenge board from the menu";
    }
    EXPECT_GE(frames, total);
    std::printf(
        "soak: %llu runs, %llu frames, %llu moves, %llu settings writes read back, %llu frames on the challenge "
        "panel, a challenge board opened from it: %s\n",
        static_cast<unsigned long long>(all.size()), static_cast<unsigned long long>(frames),
        static_cast<unsigned long long>(moves), static_cast<unsigned long long>(writes),
        static_cast<unsigned long long>(picker_frames), picked ? "yes" : "no");
}

}  // namespace
}  // namespace tf
