// Runs the real `twofold` binary: start-up failures, and a short run under a
// virtual X server with a screenshot of the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Result {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string output;
};

// Runs a shell command, stdout and stderr together.
Result shell(const std::string& command) {
    Result r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    int st = ::pclose(p);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

bool have(const char* tool) { return shell(std::string("command -v ") + tool + " >/dev/null").status == 0; }

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "twofold-sdl-XXXXXX").string();
        if (::mkdtemp(t.data())) path = t;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const char* kSounds[] = {"snd_skr", "snd_skr1", "snd_bg", "snd_bg1", "snd_bg2", "snd_bg3", "snd_bg4", "snd_bg5", "snd_bg6"};
constexpr const char* kStartColour = "#206090";

// A complete asset folder of its own: the start image as one flat colour,
// the six fonts on DejaVu Sans, short tones (silent files without sox, which
// is all that start-up looks at).
void make_assets(const fs::path& dir) {
    write(dir / "sprites.manifest", "spr_start 1 640 1136 320 568\n");
    write(dir / "sprites" / "spr_start.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' width='640' height='1136' viewBox='0 0 640 1136'>"
          "<rect width='640' height='1136' fill='" + std::string(kStartColour) + "'/></svg>\n");
    std::string fonts;
    for (const char* f : {"fnt", "fnt_1", "fnt_2", "fnt_3", "fnt_4", "fnt_5"}) fonts += std::string(f) + " 40 DejaVu Sans\n";
    write(dir / "fonts.manifest", fonts);
    const bool sox = have("sox");
    for (const char* s : kSounds) {
        fs::path file = dir / "sounds" / (std::string(s) + ".ogg");
        write(file, "");
        if (sox) shell("sox -n -r 22050 -c 1 '" + file.string() + "' synth 0.2 sine 440");
    }
}

// The game with a fresh home, its own assets and no sound device, without
// the leak report that a sanitizer build would print for the system libraries.
std::string game_env(const fs::path& home, const fs::path& assets, bool display) {
    return std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + (display ? "" : "-u DISPLAY ") + "HOME='" + home.string() + "' XDG_DATA_HOME='" +
           (home / "data").string() + "' TWOFOLD_ASSETS='" + assets.string() +
           "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
}

TEST(GameBinary, NoDisplayExitsWithOneClearMessage) {
    TempDir tmp;
    make_assets(tmp.path / "assets");
    Result r = shell(game_env(tmp.path, tmp.path / "assets", false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.rfind("twofold: no display available (", 0), 0u) << r.output;
}

TEST(GameBinary, MissingAssetsAreNamedInOneMessage) {
    TempDir tmp;
    const fs::path assets = tmp.path / "assets";
    make_assets(assets);
    fs::remove(assets / "sprites" / "spr_start.svg");
    fs::remove(assets / "sounds" / "snd_bg3.ogg");
    write(assets / "fonts.manifest", "fnt 40 DejaVu Sans\nfnt_1 40 No Such Family Anywhere\nfnt_2 1 DejaVu Sans\n"
                                     "fnt_3 1 DejaVu Sans\nfnt_4 1 DejaVu Sans\n");
    Result r = shell(game_env(tmp.path, assets, false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.rfind("twofold: missing or broken assets in " + assets.string() + ":", 0), 0u) << r.output;
    for (const char* item : {"sprites/spr_start.svg", "sounds/snd_bg3.ogg", "font fnt_1 (No Such Family Anywhere)",
                             "font fnt_5 (not in fonts.manifest)"})
        EXPECT_NE(r.output.find(item), std::string::npos) << item << " not named in: " << r.output;
    EXPECT_EQ(r.output.find("snd_bg2"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

// A child process started with posix_spawn and stopped by its id.
struct Child {
    pid_t pid = -1;
    explicit Child(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) pid = -1;
    }
    bool running() { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // Sends a signal and waits up to `patience` for the exit status (-1: none).
    int stop(int sig, std::chrono::milliseconds patience) {
        if (pid <= 0) return -1;
        ::kill(pid, sig);
        for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
            int st = 0;
            if (::waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
    ~Child() { stop(SIGKILL, 1000ms); }
};

TEST(GameBinary, ShowsTheCanvasLetterboxedAndHoldsWhileHidden) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir tmp;
    const fs::path assets = tmp.path / "assets";
    make_assets(assets);

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Child xvfb({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x800x24", "-nolisten", "tcp"});
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

    // 500 x 710: the canvas at 0.625 (400 x 710) with 50-pixel bars on the sides.
    const std::string env = "DISPLAY=" + display + " ";
    ::setenv("DISPLAY", display.c_str(), 1);
    Child game({"sh", "-c",
                "exec " + game_env(tmp.path, assets, true) + "TWOFOLD_WINDOW=500x710 '" TWOFOLD_GAME_PATH "'"});

    std::string window;
    for (int i = 0; i < 100 && window.empty() && game.running(); ++i) {
        Result r = shell(env + "xdotool search --name '^Twofold$'");
        if (r.status == 0) window = r.output.substr(0, r.output.find('\n'));
        else std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window.empty()) << "no window named Twofold appeared";

    // Hidden at once, for longer than the start screen's second: the game
    // must hold still, so that the start image is what it shows once mapped
    // again (redrawn, since X dropped the unmapped window's pixels).
    ASSERT_EQ(shell(env + "xdotool windowunmap " + window).status, 0);
    std::this_thread::sleep_for(2500ms);
    ASSERT_EQ(shell(env + "xdotool windowmap " + window).status, 0);
    const std::string shot = (tmp.path / "shot.png").string();
    std::string centre, bar, colours;
    for (int i = 0; i < 20 && centre != kStartColour; ++i) {
        if (shell(env + "import -window " + window + " '" + shot + "'").status != 0) continue;
        centre = shell("convert '" + shot + "' -format '%[hex:p{250,355}]' info:").output;
        if (!centre.empty()) centre = "#" + centre.substr(0, 6);
    }
    bar = shell("convert '" + shot + "' -format '%[hex:p{20,355}]' info:").output.substr(0, 6);
    colours = shell("convert '" + shot + "' -format '%k' info:").output;
    EXPECT_EQ(centre, kStartColour) << "the start image did not show after the window came back";
    EXPECT_EQ(bar, "E2DDD2");           // letterbox bar
    EXPECT_GE(std::stoi(colours), 2);   // not one blank colour
    EXPECT_TRUE(fs::is_directory(tmp.path / "data" / "Twofold" / "twofold")) << "settings folder not made";

    EXPECT_TRUE(game.running());
    EXPECT_EQ(game.stop(SIGTERM, 5000ms), 0);  // a quit request ends it cleanly
    ::unsetenv("DISPLAY");
    xvfb.stop(SIGTERM, 2000ms);
}

}  // namespace
