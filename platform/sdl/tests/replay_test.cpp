// The desktop game records what it played: played under a virtual X server
// by xdotool, its replay plays again in the simulator with every digest
// holding and leaves the settings files the game wrote; a copy with one
// release moved an update later is stopped at that update; the folder keeps
// the newest three.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child.hpp"
#include "tests/support/display.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tf::test::Child;
using tf::test::TempDir;

struct Result {
    int status = -1;
    std::string out;
};

Result shell(const std::string& command) {
    Result r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = ::pclose(p);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

bool have(const char* tool) { return shell(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0; }

using Display = tf::test::VirtualDisplay;

struct Game {
    const Display& x;
    fs::path home;
    std::unique_ptr<Child> child;
    Game(const Display& display, const fs::path& h, const std::string& args) : x(display), home(h) {
        child = std::make_unique<Child>(std::vector<std::string>{
            "sh", "-c",
            "exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TWOFOLD_SEED DISPLAY=" + x.name + " HOME='" + home.string() +
                "' XDG_DATA_HOME='" + (home / "data").string() + "' TWOFOLD_ASSETS='" + TWOFOLD_SOURCE_DIR +
                "/assets' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" TWOFOLD_GAME_PATH "' " + args +
                " 2>>'" + (home / "stderr").string() + "'"});
    }
    bool window() { return !x.wait_for_window(*child, "^Twofold$").empty(); }
    void xdotool(const std::string& what, std::chrono::milliseconds then) {
        shell("DISPLAY=" + x.name + " xdotool " + what);
        std::this_thread::sleep_for(then);
    }
    // Window pixels: the canvas at half its size.
    void tap(int x0, int y0, std::chrono::milliseconds then = 700ms) {
        xdotool("mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1 sleep 0.05 mouseup 1", then);
    }
    void swipe(int dx, int dy) {
        xdotool("mousemove 160 350 mousedown 1 sleep 0.03 mousemove " + std::to_string(160 + dx) + " " +
                    std::to_string(350 + dy) + " sleep 0.03 mouseup 1",
                350ms);
    }
    int stop() { return child->stop(SIGTERM, 10000ms); }
};

Result sim(const std::string& args, const fs::path& err) {
    return shell("'" TWOFOLD_BUILD_DIR "/twofold-sim' " + args + " 2>'" + err.string() + "'");
}

TEST(DesktopReplay, APlayedGameReplaysInTheSimulatorToTheSameSettings) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir tmp;
    Display x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    const fs::path folder = tmp.path() / "data" / "Twofold" / "twofold", replays = folder / "replays";
    const fs::path recorded = tmp.path() / "run.replay";
    {
        Game g(x, tmp.path(), "--record '" + recorded.string() + "'");
        ASSERT_TRUE(g.window()) << tf::test::file_text(tmp.path() / "stderr");
        std::this_thread::sleep_for(2000ms);  // the start screen gives way to the menu
        g.xdotool("key Tab", 350ms);          // the focus shows
        g.tap(160, 200);                      // the size panel
        g.tap(160, 350, 1200ms);              // the 4x4 board
        const int moves[][2] = {{100, 0}, {-100, 0}, {0, -100}, {0, 100}, {100, 0}, {0, -100}};
        for (const auto& m : moves) g.swipe(m[0], m[1]);
        g.xdotool("key Left", 350ms);
        g.xdotool("key Up", 350ms);
        g.tap(285, 80);  // undo
        g.swipe(-100, 0);
        g.tap(150, 80, 1200ms);  // home
        g.tap(160, 200);         // the size panel again, and the 3x3 board
        g.tap(160, 200, 1200ms);
        for (const auto& m : moves) g.swipe(m[0], m[1]);
        ASSERT_EQ(g.stop(), 0) << tf::test::file_text(tmp.path() / "stderr");
    }
    const std::string text = tf::test::file_text(recorded);
    ASSERT_NE(text.find("\nglobals "), std::string::npos) << text;
    EXPECT_EQ(tf::test::read_file(replays / "replay-1.txt"), text) << "the folder keeps the run's replay too";
    EXPECT_NE(text.find(" key left\n"), std::string::npos);
    EXPECT_NE(text.find(" nav tab\n"), std::string::npos);
    EXPECT_NE(text.find(" digest rm_game_3 "), std::string::npos) << "it reached the 3x3 board";

    const fs::path again = tmp.path() / "again", err = tmp.path() / "sim.err";
    const Result played = sim("--replay '" + recorded.string() + "' --settings '" + again.string() + "'", err);
    EXPECT_EQ(played.status, 0) << tf::test::file_text(err);
    for (const char* f : {"type.ini", "top.ini", "music.ini"})
        EXPECT_EQ(tf::test::read_file(again / f), tf::test::read_file(folder / f)) << f;
    EXPECT_TRUE(tf::test::read_file(folder / "type.ini")) << "the game chose a board, so type.ini was written";

    // The first release on the 4x4 board, an update later in a copy: the
    // runs differ from the update after its own, where the swipe resolves
    // in the recording, and that is the one now holding it.
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::string shifted, update;
    bool done = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream w(lines[i]);
        std::string u, what;
        w >> u >> what;
        if (!done && what == "release" && lines[i + 1].rfind(u + " digest rm_game_4", 0) != 0 &&
            text.find(std::to_string(std::stoul(u) - 2) + " digest rm_game_4") != std::string::npos) {
            // Moved behind the lines of its own update.
            std::string moved = std::to_string(std::stoul(u) + 1) + lines[i].substr(u.size());
            std::size_t j = i + 1;
            while (j < lines.size() && lines[j].rfind(u + " ", 0) == 0) shifted += lines[j++] + "\n";
            shifted += moved + "\n";
            i = j - 1;
            update = std::to_string(std::stoul(u) + 1);
            done = true;
            continue;
        }
        shifted += lines[i] + "\n";
    }
    ASSERT_TRUE(done) << "no release on the 4x4 board: " << text;
    tf::test::write_file(tmp.path() / "shifted.replay", shifted);
    const Result stray = sim("--replay '" + (tmp.path() / "shifted.replay").string() + "'", err);
    EXPECT_EQ(stray.status, 1);
    EXPECT_NE(tf::test::file_text(err).find("shifted.replay: update " + update + ": "), std::string::npos)
        << "update " << update << ": " << tf::test::file_text(err);

    // Three more runs: the folder keeps the newest three.
    for (int run = 0; run < 3; ++run) {
        Game g(x, tmp.path(), "");
        ASSERT_TRUE(g.window());
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(g.stop(), 0);
        if (run == 1) {
            EXPECT_EQ(tf::test::read_file(replays / "replay-3.txt"), text) << "the first run is third";
        }
    }
    for (const char* f : {"replay-1.txt", "replay-2.txt", "replay-3.txt"}) {
        const auto r = tf::test::read_file(replays / f);
        ASSERT_TRUE(r) << f;
        EXPECT_NE(*r, text) << f << " is still the first run's";
    }
    EXPECT_FALSE(fs::exists(replays / "replay-4.txt"));
}

// A board played by the arrow keys until nothing moves: a custom board with
// four walls and four tiles more (type.ini) ends within a few dozen moves.
// The simulator plays the replay to the game-over panel and to the best
// score and coins the desktop saved.
TEST(DesktopReplay, ABoardPlayedToItsEndReplaysToTheSameEnd) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir tmp;
    Display x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    const fs::path folder = tmp.path() / "data" / "Twofold" / "twofold";
    fs::create_directories(folder);
    tf::test::write_file(folder / "type.ini", "[type]\ntype=2\ntype1=4\ntype2=4\nplay=0\n");
    const fs::path recorded = tmp.path() / "run.replay";
    {
        Game g(x, tmp.path(), "--record '" + recorded.string() + "'");
        ASSERT_TRUE(g.window()) << tf::test::file_text(tmp.path() / "stderr");
        std::this_thread::sleep_for(2000ms);  // the start screen opens the board
        // Right, down, left, up over and over: one of them moves while any can.
        const char* keys[] = {"Right", "Down", "Left", "Up"};
        for (int i = 0; i < 64; ++i) g.xdotool(std::string("key ") + keys[i % 4], 250ms);
        ASSERT_EQ(g.stop(), 0) << tf::test::file_text(tmp.path() / "stderr");
    }
    const fs::path again = tmp.path() / "again", err = tmp.path() / "sim.err", trace = tmp.path() / "trace.json";
    const Result played = sim("--replay '" + recorded.string() + "' --settings '" + again.string() + "' --trace >'" +
                                  trace.string() + "'",
                              err);
    EXPECT_EQ(played.status, 0) << tf::test::file_text(err);
    EXPECT_NE(tf::test::file_text(trace).find("\"kind\": \"game4_ui\""), std::string::npos)
        << "the replay never reached the game-over panel";
    for (const char* f : {"type.ini", "top.ini", "music.ini"})
        EXPECT_EQ(tf::test::read_file(again / f), tf::test::read_file(folder / f)) << f;
    EXPECT_TRUE(tf::test::read_file(folder / "top.ini")) << "the board's end saved no best score";
}

}  // namespace
