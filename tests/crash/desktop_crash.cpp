// twofold-desktop-crash: the desktop game itself, under a virtual X server,
// ended in every way while its settings writer is busy.
//
//   twofold-desktop-crash endings GAME SHIM ASSETS
//       For each way the game can end that is not a kill (SIGTERM, SIGINT,
//       SIGHUP, SIGQUIT, the X connection killed, the window destroyed by
//       another client; and a second SIGTERM or SIGINT while the last write
//       is flushed), a fresh settings folder: a tap on the music button
//       writes music.ini for the first time, every flush stalled 400 ms
//       (SHIM, TWOFOLD_FAULT_FSYNC_MS), and the game is ended while that
//       write is in flight. music.ini must hold the track, and no file may
//       be left empty or half written.
//   twofold-desktop-crash nolock GAME SHIM ASSETS
//       The game where flock fails (TWOFOLD_FAULT_NO_FLOCK): it says that the
//       folder is not locked, saves through a lock file and leaves none.
//   twofold-desktop-crash removed GAME SHIM ASSETS
//       The settings folder removed while the game runs: the next write makes
//       it again (mode 700) and the game's lock is taken again, so a second
//       copy started then says that the game is running.
//   twofold-desktop-crash brokenpipe GAME SHIM ASSETS
//       The game with its stderr a pipe nobody reads, and a message to say at
//       its start: it plays on, saves, and ends by itself on SIGTERM.
//   twofold-desktop-crash forks GAME SHIM ASSETS
//       The game on a display with no session bus, which SDL's start-up
//       forks to launch: every fork (SHIM, TWOFOLD_FAULT_FORK_LOG) must come
//       while the game has one thread, as a child forked beside another
//       thread can hang on a lock it held. Skipped (77) where nothing forks.
//   twofold-desktop-crash kill KILLS GAME SHIM ASSETS [SEED]
//       The game taps its music button at random and is killed (SIGKILL) at
//       a random moment, KILLS times over a few settings folders; every
//       flush stalled 150 ms, so that many kills land inside a write.
//       After each kill every file must read back whole, and top.ini (the
//       bests and coins put there before) must be unchanged.
//
// Needs Xvfb and xdotool; exits 77 (skipped) without them. Prints its
// figures and exits 0, or names the first broken promise and exits 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/ini.hpp"
#include "tests/support/child.hpp"
#include "tests/support/display.hpp"
#include "tests/support/files.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::string g_game, g_shim, g_assets;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "twofold-desktop-crash: FAILED: %s\n", why.c_str());
    tf::test::end_every_child();
    std::exit(1);
}

int run(const std::string& command) {
    const int st = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Where a game that hangs is stuck, when gdb is there: every thread's stack,
// and those of the processes it started (a child forked beside other threads
// can hang on a lock one of them held). A hang seen once in CI is otherwise
// gone by the time anyone looks.
std::string stacks_of(pid_t pid) {
    if (run("command -v gdb") != 0) return "";
    const std::string bt = "timeout 60 gdb -batch -ex 'thread apply all bt' -p ";
    const std::string p = std::to_string(pid);
    return "\nthe game's threads:\n" + output_of(bt + p + " </dev/null") + "\nthe processes it started:\n" +
           output_of("for c in $(pgrep -P " + p + "); do ps -o pid,stat,etime,cmd -p $c; " + bt + "$c </dev/null; done");
}

// What a game that showed no window left: its stderr, and where it is stuck
// if it still runs.
std::string why_no_window(const fs::path& home, tf::test::Child& game) {
    return tf::test::file_text(home / "stderr") + (game.running() ? stacks_of(game.pid) : "(the game ended)");
}

fs::path make_temp_dir() {
    std::string t = (fs::temp_directory_path() / "twofold-desktop-crash-XXXXXX").string();
    if (!::mkdtemp(t.data())) fail("mkdtemp");
    return t;
}

using Process = tf::test::Child;

// A virtual X server the size of the game's canvas at half scale.
using Display = tf::test::VirtualDisplay;

void tap(const Display& display, int x, int y) {
    run(display.xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.05 mouseup 1"));
}

// The game on display with its settings in home, every flush stalled by
// stall_ms; `env_more` is more of env's arguments for the game alone (-u NAME
// first, then NAME=VALUE).
std::unique_ptr<Process> start_game(const Display& display, const fs::path& home, int stall_ms,
                                    const std::string& env_more = "", const std::string& stderr_to = "") {
    const std::string env = "exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env_more + " DISPLAY=" + display.name + " HOME='" +
                            home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' TWOFOLD_ASSETS='" +
                            g_assets + "' TWOFOLD_WINDOW=320x568 SDL_AUDIODRIVER=dummy LD_PRELOAD='" + g_shim +
                            "' TWOFOLD_FAULT_FSYNC_MS=" + std::to_string(stall_ms) +
                            " ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 '" + g_game + "' 2>" +
                            (stderr_to.empty() ? "'" + (home / "stderr").string() + "'" : stderr_to);
    return std::make_unique<Process>(std::vector<std::string>{"sh", "-c", env});
}

// The game's window id, once it shows; "" when it does not within 10 s.
std::string wait_for_window(const Display& display, Process& game) { return display.wait_for_window(game, "^Twofold$"); }

fs::path folder_of(const fs::path& home) { return home / "data" / "Twofold" / "twofold"; }

// Every settings file is whole: a regular file, not empty, ending in a line
// end, with no temporary file beside it. "" or what is wrong.
std::string check_whole(const fs::path& folder) {
    if (!fs::exists(folder)) return {};
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos) continue;  // the next start removes them
        if (name.size() < 4 || name.substr(name.size() - 4) != ".ini") continue;
        const std::string text = tf::test::file_text(e.path());
        if (text.empty()) return name + " is empty";
        if (text.back() != '\n') return name + " is cut short: " + text;
    }
    return {};
}

constexpr int kMusicX = 60, kMusicY = 525;  // the menu's music button, in the 320x568 window
constexpr int kKillStallMs = 150;

// --- the ways the game ends ------------------------------------------------------

struct Ending {
    const char* name;
    std::function<void(const Display&, Process&, const std::string& window)> end;
};

int endings() {
    const auto signal_of = [](int sig) {
        return [sig](const Display&, Process& game, const std::string&) { ::kill(game.pid, sig); };
    };
    const auto xdotool = [](const char* command) {
        return [command](const Display& d, Process&, const std::string& window) {
            run(d.xdotool(std::string(command) + " " + window));
        };
    };
    // A second signal while the last write is being flushed (two Ctrl-Cs;
    // a logout closes the window, then sends SIGTERM).
    const auto then_signal = [](std::function<void(const Display&, Process&, const std::string&)> first, int sig) {
        return [first, sig](const Display& d, Process& game, const std::string& window) {
            first(d, game, window);
            std::this_thread::sleep_for(100ms);
            ::kill(game.pid, sig);
        };
    };
    const Ending cases[] = {
        {"SIGTERM twice", then_signal(signal_of(SIGTERM), SIGTERM)},
        {"SIGINT twice", then_signal(signal_of(SIGINT), SIGINT)},
        {"window destroyed, then SIGTERM", then_signal(xdotool("windowclose"), SIGTERM)},
        {"SIGTERM", signal_of(SIGTERM)},
        {"SIGINT", signal_of(SIGINT)},
        {"SIGHUP", signal_of(SIGHUP)},
        {"SIGQUIT", signal_of(SIGQUIT)},
        {"X connection killed", xdotool("windowkill")},
        {"window destroyed by another client", xdotool("windowclose")},
    };
    int passed = 0;
    std::string figures;
    for (const Ending& c : cases) {
        const fs::path home = make_temp_dir();
        Display display;
        if (display.name.empty()) fail("Xvfb did not start");
        auto game = start_game(display, home, 400);
        const std::string window = wait_for_window(display, *game);
        if (window.empty())
            fail(std::string(c.name) + ": no window: " + why_no_window(home, *game));
        std::this_thread::sleep_for(2500ms);  // the start screen, then the menu
        tap(display, kMusicX, kMusicY);
        std::this_thread::sleep_for(150ms);  // the write is now in its stalled flush
        const auto ended_at = std::chrono::steady_clock::now();
        c.end(display, *game, window);
        const int st = game->wait_for(10000ms);
        if (st == -1) fail(std::string(c.name) + ": the game did not end" + stacks_of(game->pid));
        if (!WIFEXITED(st) && WTERMSIG(st) != SIGKILL)
            fail(std::string(c.name) + ": the game was ended by signal " + std::to_string(WTERMSIG(st)));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended_at);
        const fs::path folder = folder_of(home);
        const std::string music = tf::test::file_text(folder / "music.ini");
        const auto bgm = tf::IniDocument::parse(music).get("music", "bgm");
        if (!bgm) fail(std::string(c.name) + ": the music write was lost: music.ini holds \"" + music + "\"");
        if (std::string bad = check_whole(folder); !bad.empty()) fail(std::string(c.name) + ": " + bad);
        int temporaries = 0;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".tmp") != std::string::npos) ++temporaries;
        char line[200];
        std::snprintf(line, sizeof line, "  %-36s exit %s %-3d after %4lld ms; music.ini bgm=%.0f, %d temporary files\n",
                      c.name, WIFEXITED(st) ? "status" : "signal", WIFEXITED(st) ? WEXITSTATUS(st) : WTERMSIG(st),
                      static_cast<long long>(took.count()), *bgm, temporaries);
        figures += line;
        ++passed;
        fs::remove_all(home);
    }
    std::printf("twofold-desktop-crash: %d endings with a write in flight (flush stalled 400 ms), each kept it:\n%s",
                passed, figures.c_str());
    return 0;
}

// --- killed at random ------------------------------------------------------------

int kill_campaign(int kills, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string top = "; bests and coins of earlier play\n[top]\n3X3=60\none=2048\n[gold]\none=5\n";
    constexpr int kLanes = 4;  // games side by side, each on its own display and folder
    struct Lane {
        fs::path home;
        std::unique_ptr<Display> display;
    };
    std::vector<Lane> lanes(kLanes);
    for (Lane& l : lanes) {
        l.home = make_temp_dir();
        fs::create_directories(folder_of(l.home));
        std::ofstream(folder_of(l.home) / "top.ini", std::ios::binary) << top;
        l.display = std::make_unique<Display>();
        if (l.display->name.empty()) fail("Xvfb did not start");
    }
    int done = 0, in_write = 0, no_window = 0;
    std::vector<std::thread> threads;
    std::mutex m;
    std::string failure;
    for (int lane = 0; lane < kLanes; ++lane) {
        const int share = kills / kLanes + (lane < kills % kLanes ? 1 : 0);
        const auto lane_seed = static_cast<unsigned>(rng());
        threads.emplace_back([&, lane, share, lane_seed] {
            std::mt19937 r(lane_seed);
            Lane& l = lanes[static_cast<std::size_t>(lane)];
            const fs::path folder = folder_of(l.home);
            for (int k = 0; k < share; ++k) {
                {
                    std::lock_guard lock(m);
                    if (!failure.empty()) return;
                }
                // Every third game writes music.ini for the first time: a
                // kill then must leave no file, or a whole one, never an empty one.
                if (k % 3 == 0) fs::remove(folder / "music.ini");
                auto game = start_game(*l.display, l.home, kKillStallMs);
                if (wait_for_window(*l.display, *game).empty()) {
                    std::lock_guard lock(m);
                    ++no_window;
                    if (no_window > kills / 20 + 2)
                        failure = "no window, again and again: " + why_no_window(l.home, *game);
                    continue;
                }
                std::this_thread::sleep_for(2600ms);  // the start screen, then the menu
                // Taps at random, then the kill: some while a write is being
                // flushed, some between writes.
                const int taps = std::uniform_int_distribution<int>(1, 3)(r);
                for (int t = 0; t < taps; ++t) {
                    tap(*l.display, kMusicX, kMusicY);
                    // The button takes a tap again after its cooldown.
                    const int pause = t + 1 < taps ? 700 : std::uniform_int_distribution<int>(0, 300)(r);
                    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                }
                game->kill_now();
                int temporaries = 0;
                for (const auto& e : fs::directory_iterator(folder))
                    if (e.path().filename().string().find(".tmp") != std::string::npos) ++temporaries;
                std::string bad = check_whole(folder);
                if (bad.empty() && tf::test::file_text(folder / "top.ini") != top) bad = "top.ini changed: " + tf::test::file_text(folder / "top.ini");
                if (bad.empty() && fs::exists(folder / "music.ini") &&
                    !tf::IniDocument::parse(tf::test::file_text(folder / "music.ini")).get("music", "bgm"))
                    bad = "music.ini holds no track: " + tf::test::file_text(folder / "music.ini");
                std::lock_guard lock(m);
                if (!bad.empty() && failure.empty()) failure = "kill " + std::to_string(done) + ": " + bad;
                ++done;
                if (temporaries > 0) ++in_write;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    if (!failure.empty()) fail(failure);
    // The next start removes what killed writes left.
    int after = 0;
    for (Lane& l : lanes) {
        auto game = start_game(*l.display, l.home, 0);
        wait_for_window(*l.display, *game);
        std::this_thread::sleep_for(500ms);
        ::kill(game->pid, SIGTERM);
        game->wait_for(5000ms);
        for (const auto& e : fs::directory_iterator(folder_of(l.home)))
            if (e.path().filename().string().find(".tmp") != std::string::npos) ++after;
        if (std::string bad = check_whole(folder_of(l.home)); !bad.empty()) fail("after the campaign: " + bad);
        if (tf::test::file_text(folder_of(l.home) / "top.ini") != top) fail("after the campaign: top.ini changed");
    }
    if (after != 0) fail(std::to_string(after) + " temporary files left after a fresh start");
    std::printf("twofold-desktop-crash: %d kills of the desktop game, every flush stalled %d ms (%d inside a write: "
                "its temporary file left, all removed at the next start; %d starts showed no window); every file "
                "whole, none empty, top.ini unchanged\n",
                done, kKillStallMs, in_write, no_window);
    for (Lane& l : lanes) {
        l.display.reset();
        fs::remove_all(l.home);
    }
    return 0;
}

// --- a folder without locks -------------------------------------------------------

// The game on a file system whose flock fails (the shim): it says the folder
// is not locked, and saves through its lock file, which it leaves behind for
// no one.
int without_locks() {
    const fs::path home = make_temp_dir();
    Display display;
    if (display.name.empty()) fail("Xvfb did not start");
    auto game = start_game(display, home, 0, "TWOFOLD_FAULT_NO_FLOCK=1");
    if (wait_for_window(display, *game).empty())
        fail("without locks: no window: " + why_no_window(home, *game));
    std::this_thread::sleep_for(2500ms);
    tap(display, kMusicX, kMusicY);
    std::this_thread::sleep_for(500ms);
    ::kill(game->pid, SIGTERM);
    if (game->wait_for(10000ms) == -1) fail("without locks: the game did not end" + stacks_of(game->pid));
    const fs::path folder = folder_of(home);
    const std::string err = tf::test::file_text(home / "stderr");
    if (err.find("cannot lock the settings folder") == std::string::npos)
        fail("without locks: the game did not say the folder is not locked: " + err);
    if (!tf::IniDocument::parse(tf::test::file_text(folder / "music.ini")).get("music", "bgm"))
        fail("without locks: music.ini was not written: " + tf::test::file_text(folder / "music.ini"));
    if (fs::exists(folder / "settings.lock")) fail("without locks: the write's lock file was left behind");
    std::printf("twofold-desktop-crash: without locks the game said so (%s) and saved through its lock file\n",
                err.substr(0, err.find('\n')).c_str());
    fs::remove_all(home);
    return 0;
}

// --- the folder removed while the game runs ---------------------------------------

// The settings folder removed under the running game: its next write makes it
// again, the player's alone (mode 700), and takes the folder's lock again, so
// that a second copy started then says the game is running.
int folder_removed() {
    const fs::path home = make_temp_dir();
    Display display;
    if (display.name.empty()) fail("Xvfb did not start");
    auto game = start_game(display, home, 0);
    if (wait_for_window(display, *game).empty()) fail("folder removed: no window: " + why_no_window(home, *game));
    std::this_thread::sleep_for(2500ms);
    const fs::path folder = folder_of(home);
    fs::remove_all(home / "data");
    tap(display, kMusicX, kMusicY);
    std::this_thread::sleep_for(700ms);
    if (!tf::IniDocument::parse(tf::test::file_text(folder / "music.ini")).get("music", "bgm"))
        fail("folder removed: music.ini was not written again");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & 0777) != 0700)
        fail("folder removed: made again with mode " + std::to_string(st.st_mode & 0777));
    const fs::path second_home = make_temp_dir();
    fs::create_directories(second_home);
    // The second copy's own stderr, its settings in the first one's folder.
    const std::string env = "exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display.name + " HOME='" +
                            home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' TWOFOLD_ASSETS='" +
                            g_assets + "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" + g_game + "' 2>'" +
                            (second_home / "stderr").string() + "'";
    Process second(std::vector<std::string>{"sh", "-c", env});
    const int st2 = second.wait_for(10000ms);
    const std::string said = tf::test::file_text(second_home / "stderr");
    if (st2 == -1 || !WIFEXITED(st2) || WEXITSTATUS(st2) == 0 || said.find("already running") == std::string::npos)
        fail("folder removed: a second copy started on the folder made again: " + said);
    ::kill(game->pid, SIGTERM);
    if (game->wait_for(10000ms) == -1) fail("folder removed: the game did not end");
    std::printf("twofold-desktop-crash: the folder removed mid-game was made again (mode 700) with its lock: %s",
                said.c_str());
    fs::remove_all(home);
    fs::remove_all(second_home);
    return 0;
}

// --- a stderr nobody reads ---------------------------------------------------------

// The game's stderr a pipe whose reader is gone, and a message at its start
// (the folder cannot be locked): the message fails, the game plays on and
// saves, and it ends by itself on SIGTERM.
int broken_stderr() {
    const fs::path home = make_temp_dir();
    Display display;
    if (display.name.empty()) fail("Xvfb did not start");
    int fds[2];
    if (::pipe(fds) != 0) fail("pipe");
    ::close(fds[0]);  // nobody reads
    auto game = start_game(display, home, 0, "TWOFOLD_FAULT_NO_FLOCK=1", "&" + std::to_string(fds[1]));
    ::close(fds[1]);
    if (wait_for_window(display, *game).empty())
        fail(std::string("stderr a broken pipe: no window") + (game->running() ? "" : " (the game ended)"));
    std::this_thread::sleep_for(2500ms);
    tap(display, kMusicX, kMusicY);
    std::this_thread::sleep_for(500ms);
    ::kill(game->pid, SIGTERM);
    const int st = game->wait_for(10000ms);
    if (st == -1) fail("stderr a broken pipe: the game did not end" + stacks_of(game->pid));
    if (!WIFEXITED(st)) fail("stderr a broken pipe: the game was ended by signal " + std::to_string(WTERMSIG(st)));
    if (!tf::IniDocument::parse(tf::test::file_text(folder_of(home) / "music.ini")).get("music", "bgm"))
        fail("stderr a broken pipe: music.ini was not written");
    std::printf("twofold-desktop-crash: with stderr a pipe nobody reads the game played, saved and ended by itself "
                "(exit status %d)\n", WEXITSTATUS(st));
    fs::remove_all(home);
    return 0;
}

// --- forks only while alone ------------------------------------------------------

int forks() {
    const fs::path home = make_temp_dir();
    Display display;
    if (display.name.empty()) fail("Xvfb did not start");
    const fs::path log = home / "forks.log";
    // No bus named and none in the runtime folder: the bus is launched.
    auto game = start_game(display, home, 0,
                           "-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR='" + (home / "run").string() +
                               "' TWOFOLD_FAULT_FORK_LOG='" + log.string() + "'");
    if (wait_for_window(display, *game).empty())
        fail("forks: no window: " + why_no_window(home, *game));
    std::this_thread::sleep_for(2500ms);  // the first frame, then every thread the game makes
    tap(display, kMusicX, kMusicY);
    std::this_thread::sleep_for(300ms);
    if (game->stop(SIGTERM, 10000ms) == -1) fail("forks: the game did not end");
    std::istringstream lines(tf::test::file_text(log));
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n)
        if (line != "fork with 1 threads") fail("forks: a " + line + " (fork " + std::to_string(n + 1) + ")");
    fs::remove_all(home);
    if (n == 0) {
        std::printf("twofold-desktop-crash: SKIPPED: nothing forked here\n");
        return 77;
    }
    std::printf("twofold-desktop-crash: the game forked %d time%s, each while it had one thread\n", n, n == 1 ? "" : "s");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (run("command -v Xvfb") != 0 || run("command -v xdotool") != 0) {
        std::printf("twofold-desktop-crash: SKIPPED: needs Xvfb and xdotool\n");
        return 77;
    }
    if (a.size() == 4 && a[0] == "endings") {
        g_game = a[1], g_shim = a[2], g_assets = a[3];
        return endings();
    }
    if (a.size() == 4 && a[0] == "forks") {
        g_game = a[1], g_shim = a[2], g_assets = a[3];
        return forks();
    }
    if (a.size() == 4 && a[0] == "nolock") {
        g_game = a[1], g_shim = a[2], g_assets = a[3];
        return without_locks();
    }
    if (a.size() == 4 && a[0] == "removed") {
        g_game = a[1], g_shim = a[2], g_assets = a[3];
        return folder_removed();
    }
    if (a.size() == 4 && a[0] == "brokenpipe") {
        g_game = a[1], g_shim = a[2], g_assets = a[3];
        return broken_stderr();
    }
    if ((a.size() == 5 || a.size() == 6) && a[0] == "kill") {
        g_game = a[2], g_shim = a[3], g_assets = a[4];
        return kill_campaign(std::stoi(a[1]), a.size() == 6 ? static_cast<unsigned>(std::stoul(a[5])) : 1u);
    }
    std::fprintf(stderr, "usage: twofold-desktop-crash endings|nolock|removed|brokenpipe|forks GAME SHIM ASSETS | kill KILLS GAME SHIM ASSETS [SEED]\n");
    return 2;
}
