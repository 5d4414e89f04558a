// Runs the real `twofold` binary: start-up failures, the installed tree, the
// settings folder's lock and a game without a data folder, and a short run
// under a virtual X server with a screenshot of the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child.hpp"
#include "tests/support/display.hpp"
#include "tests/support/files.hpp"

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

using tf::test::TempDir;

const char* kSounds[] = {"snd_skr", "snd_skr1", "snd_bg", "snd_bg1", "snd_bg2", "snd_bg3", "snd_bg4", "snd_bg5", "snd_bg6"};
constexpr const char* kStartColour = "#206090";

// A complete asset folder of its own: the start image as one flat colour,
// the six fonts on DejaVu Sans, short tones (made with sox: start-up decodes
// every sound, so a test that needs a good folder skips without sox).
void make_assets(const fs::path& dir) {
    tf::test::write_file(dir / "sprites.manifest", "spr_start 1 640 1136 320 568\n");
    tf::test::write_file(dir / "sprites" / "spr_start.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' width='640' height='1136' viewBox='0 0 640 1136'>"
          "<rect width='640' height='1136' fill='" + std::string(kStartColour) + "'/></svg>\n");
    std::string fonts;
    for (const char* f : {"fnt", "fnt_1", "fnt_2", "fnt_3", "fnt_4", "fnt_5"}) fonts += std::string(f) + " 40 DejaVu Sans\n";
    tf::test::write_file(dir / "fonts.manifest", fonts);
    std::string sounds;
    for (const char* s : kSounds) sounds += std::string(s) + "\n";
    tf::test::write_file(dir / "sounds.manifest", sounds);
    fs::copy_file(fs::path(TWOFOLD_SOURCE_DIR) / "assets" / "icon.svg", dir / "icon.svg");
    const bool sox = have("sox");
    for (const char* s : kSounds) {
        fs::path file = dir / "sounds" / (std::string(s) + ".ogg");
        tf::test::write_file(file, "");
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

#define NEED_SOX() \
    if (!have("sox")) GTEST_SKIP() << "sox is not installed"

TEST(GameBinary, NoDisplayExitsWithOneClearMessage) {
    NEED_SOX();
    TempDir tmp;
    make_assets(tmp.path() / "assets");
    Result r = shell(game_env(tmp.path(), tmp.path() / "assets", false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.rfind("twofold: no display available (", 0), 0u) << r.output;
}


// The text renderer's libraries are opened at run time: one that is there
// but cannot be loaded is named like a broken asset, not a crash.
// The libraries opened at run time: one that cannot be loaded is named in
// the one message of broken assets, with what could not start.
TEST(GameBinary, ALibraryOpenedAtRunTimeThatCannotBeLoadedIsNamed) {
    NEED_SOX();
    struct Case {
        const char* library;  // its file names, the first part of each
        const char* says;
    };
    for (const Case c : {Case{"libSDL2_ttf", "fonts (the text renderer does not start: "},
                         Case{"libSDL2_image", "images (the SVG loader does not start: "}}) {
        SCOPED_TRACE(c.library);
        TempDir tmp;
        make_assets(tmp.path() / "assets");
        for (const char* end : {"-2.0.so.0", "-2.0.so", ".so"})
            tf::test::write_file(tmp.path() / "lib" / (std::string(c.library) + end), "not a library");
        Result r = shell(game_env(tmp.path(), tmp.path() / "assets", false) + "LD_LIBRARY_PATH='" +
                         (tmp.path() / "lib").string() + "' '" TWOFOLD_GAME_PATH "'");
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string first = r.output.substr(0, r.output.find('\n'));
        EXPECT_EQ(first.rfind("twofold: missing or broken assets in ", 0), 0u) << r.output;
        EXPECT_NE(first.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(first.find(c.library), std::string::npos) << r.output;
        EXPECT_EQ(first.find(c.says), first.rfind(c.says)) << "named more than once: " << r.output;
    }
}
// --help and --version answer before anything else starts: no display, no
// asset folder, no settings folder (HOME stays empty).
TEST(GameBinary, HelpAndVersionAnswerWithoutADisplayAndAMistakeExitsWithTwo) {
    TempDir tmp;
    const fs::path home = tmp.path() / "home";
    fs::create_directories(home);
    const std::string run = "cd '" + tmp.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME='" +
                            home.string() + "' TWOFOLD_ASSETS=/nonexistent ASAN_OPTIONS=detect_leaks=0 '" TWOFOLD_GAME_PATH "' ";
    Result version = shell(run + "--version");
    EXPECT_EQ(version.status, 0) << version.output;
    const std::string first = version.output.substr(0, version.output.find('\n'));
    if (std::string(TWOFOLD_FIXED_VERSION).empty()) {
        // The release, or a snapshot after it: +git.<UTC time>.<first 12 digits of the commit's hash>.
        const std::string release = "twofold " TWOFOLD_RELEASE;
        EXPECT_EQ(first.rfind(release, 0), 0u) << first;
        if (first != release) {
            const std::string hash = shell("git -C '" TWOFOLD_SOURCE_DIR "' rev-parse HEAD").output.substr(0, 12);
            EXPECT_TRUE(std::regex_match(first, std::regex(release + "\\+git\\.[0-9]{14}\\.[0-9a-f]{12}"))) << first;
            EXPECT_EQ(first.substr(first.rfind('.') + 1), hash) << first;
        }
    } else {
        EXPECT_EQ(first, "twofold " TWOFOLD_FIXED_VERSION) << "the version given to CMake wins";
    }

    Result help = shell(run + "--help");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_EQ(help.output.rfind("Usage: twofold [OPTION]\n", 0), 0u) << help.output;
    EXPECT_EQ(help.output.find("twofold: "), std::string::npos) << "a message besides the help: " << help.output;

    for (const char* wrong : {"--bogus", "--help --fullscreen", "saved.ini"}) {
        Result r = shell(run + wrong);
        EXPECT_EQ(r.status, 2) << wrong << ": " << r.output;
        EXPECT_EQ(r.output.rfind("twofold: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("\nTry 'twofold --help' for more information.\n"), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
    }
    // So is a TWOFOLD_SEED that is no seed (a looser reading would take
    // another number from it), read before anything starts.
    for (const char* wrong : {"-1", "12abc", "18446744073709551616"}) {
        Result r = shell(std::string("export TWOFOLD_SEED='") + wrong + "'; " + run);
        EXPECT_EQ(r.status, 2) << wrong << ": " << r.output;
        EXPECT_EQ(r.output.rfind("twofold: TWOFOLD_SEED must be a whole number", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(std::string("'") + wrong + "'"), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
    }
    EXPECT_TRUE(fs::is_empty(home)) << "made a settings folder";
}

TEST(GameBinary, MissingAndDamagedAssetsAreNamedInOneMessage) {
    NEED_SOX();
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets";
    make_assets(assets);
    fs::remove(assets / "sprites" / "spr_start.svg");
    fs::remove(assets / "sounds" / "snd_bg3.ogg");
    tf::test::write_file(assets / "sounds" / "snd_bg4.ogg", "not a sound at all");
    tf::test::write_file(assets / "sprites.manifest", "spr_start 1 640 1136 320 568\nspr_blank 1 10 10 5 5\n");
    tf::test::write_file(assets / "sprites" / "spr_blank.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    tf::test::write_file(assets / "fonts.manifest", "fnt 40 DejaVu Sans\nfnt_1 40 No Such Family Anywhere\nfnt_2 1 DejaVu Sans\n"
                                     "fnt_3 1 DejaVu Sans\nfnt_4 1 DejaVu Sans\n");
    Result r = shell(game_env(tmp.path(), assets, false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.rfind("twofold: missing or broken assets in " + assets.string() + ":", 0), 0u) << r.output;
    const std::string first = r.output.substr(0, r.output.find('\n'));
    for (const char* item : {"sprites/spr_start.svg", "sprites/spr_blank.svg (draws nothing)", "sounds/snd_bg3.ogg",
                             "sounds/snd_bg4.ogg (not an Ogg Vorbis sound)", "font fnt_1 (No Such Family Anywhere)",
                             "font fnt_5 (not in fonts.manifest)"})
        EXPECT_NE(first.find(item), std::string::npos) << item << " not named in: " << r.output;
    EXPECT_EQ(r.output.find("snd_bg2"), std::string::npos) << r.output;
    // Without a display no message box shows, and the second line says so.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
    EXPECT_NE(r.output.find("\ntwofold: the message could not also be shown in a window ("), std::string::npos) << r.output;
}

TEST(GameBinary, TheInstalledTreeFindsItsAssetsWhereverItIsMoved) {
    TempDir tmp;
    const fs::path prefix = tmp.path() / "prefix", moved = tmp.path() / "elsewhere" / "games";
    Result inst = shell("'" TWOFOLD_CMAKE "' --install '" TWOFOLD_BUILD_DIR "' --prefix '" + prefix.string() + "'");
    ASSERT_EQ(inst.status, 0) << inst.output;
    for (const char* f : {"bin/twofold", "share/twofold/sprites.manifest", "share/twofold/fonts.manifest",
                          "share/twofold/sounds/snd_bg.ogg", "share/twofold/icon.svg",
                          "share/applications/dev.twofold.Twofold.desktop",
                          "share/metainfo/dev.twofold.Twofold.metainfo.xml",
                          "share/icons/hicolor/scalable/apps/dev.twofold.Twofold.svg",
                          "share/icons/hicolor/16x16/apps/dev.twofold.Twofold.png",
                          "share/icons/hicolor/512x512/apps/dev.twofold.Twofold.png",
                          "share/doc/twofold/copyright"})
        EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f << " not installed";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);

    // From a folder of its own, with no asset folder named: it gets past the
    // asset check to the display, so the assets it found were whole.
    const fs::path away = tmp.path() / "away";
    fs::create_directories(away);
    const std::string env = "cd '" + away.string() + "' && env -u TWOFOLD_ASSETS -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" +
                            tmp.path().string() + "' XDG_DATA_HOME='" + (tmp.path() / "data").string() +
                            "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
    const std::string game = "'" + (moved / "bin" / "twofold").string() + "'";
    Result r = shell(env + game);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("twofold: no display available (", 0), 0u) << r.output;

    // Without its manifest it names every place it looked and uses no other.
    fs::remove(moved / "share" / "twofold" / "sprites.manifest");
    r = shell(env + game);
    EXPECT_EQ(r.status, 1);
    const std::string want = "twofold: no asset folder found (looked for sprites.manifest in: " +
                             (moved / "share" / "twofold").string() + ", " + (moved / "bin" / "assets").string() + ")\n";
    EXPECT_EQ(r.output.rfind(want, 0), 0u) << r.output;
    EXPECT_TRUE(fs::is_empty(away)) << "wrote into the folder it was started from";
}

TEST(GameBinary, WithoutAUsableDataFolderItSaysSoOnceAndWritesNothingWhereItRuns) {
    NEED_SOX();
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets", away = tmp.path() / "away";
    make_assets(assets);
    fs::create_directories(away);
    tf::test::write_file(tmp.path() / "a-file", "x");
    struct Case {
        const char* what;
        std::string env;  // the data folder's variables
    };
    const Case cases[] = {
        {"HOME and XDG_DATA_HOME unset", "-u HOME -u XDG_DATA_HOME"},
        {"HOME relative", "-u XDG_DATA_HOME HOME=home"},
        {"XDG_DATA_HOME a file", "XDG_DATA_HOME='" + (tmp.path() / "a-file").string() + "'"},
        {"XDG_DATA_HOME in /proc", "XDG_DATA_HOME=/proc/twofold"},
        {"XDG_DATA_HOME relative and HOME unset", "-u HOME XDG_DATA_HOME=data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = shell("cd '" + away.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + c.env +
                         " TWOFOLD_ASSETS='" + assets.string() + "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
                         TWOFOLD_GAME_PATH "'");
        const std::string once = "twofold: progress cannot be saved: ";
        EXPECT_EQ(r.output.rfind(once, 0), 0u) << r.output;
        EXPECT_EQ(r.output.find(once, 1), std::string::npos) << "said more than once: " << r.output;
        EXPECT_NE(r.output.find("; playing without saving\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("twofold: no display available ("), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(away)) << "wrote into the folder it was started from";
    }
}

using tf::test::Child;

using tf::test::VirtualDisplay;

// Waits up to five seconds for a window named Twofold on the display; its id or "".
std::string wait_for_window(const std::string& display, Child& game) {
    return tf::test::wait_for_window(display, game, "^Twofold$", 5s);
}

bool have_display_tools() {
    for (const char* tool : {"Xvfb", "xdotool", "sox"})
        if (!have(tool)) return false;
    return true;
}

TEST(GameBinary, ASecondCopyOnTheSameSettingsFolderSaysTheGameIsRunningAndExits) {
    if (!have_display_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and sox";
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets";
    make_assets(assets);
    VirtualDisplay xvfb("320x568");
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    Child first({"sh", "-c", "exec env DISPLAY=" + xvfb.name + " " + game_env(tmp.path(), assets, true) + "'" TWOFOLD_GAME_PATH "'"});
    ASSERT_FALSE(wait_for_window(xvfb.name, first).empty()) << "the first copy showed no window";

    // The second copies have no display, so that what stops them is only the lock.
    const fs::path folder = tmp.path() / "data" / "Twofold" / "twofold";
    Result second = shell(game_env(tmp.path(), assets, false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output.rfind("twofold: the game is already running (another copy uses " + folder.string() + ")\n", 0), 0u)
        << second.output;
    EXPECT_TRUE(first.running()) << "the first copy must go on";

    TempDir other;  // another player's home is not locked
    Result elsewhere = shell(game_env(other.path(), assets, false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(elsewhere.output.rfind("twofold: no display available (", 0), 0u) << elsewhere.output;

    EXPECT_EQ(first.stop(SIGTERM, 5000ms), 0);
    Result after = shell(game_env(tmp.path(), assets, false) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(after.output.rfind("twofold: no display available (", 0), 0u) << "the lock outlived its game: " << after.output;
}

// With a display the files are checked after the first frame, not before
// it: a damaged one still stops the game with the one message that names
// every broken file, shown in a window too (closed here with its key).
TEST(GameBinary, FilesDamagedBeyondTheFirstFrameStopTheGameWithTheSameMessage) {
    if (!have_display_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and sox";
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets";
    make_assets(assets);
    tf::test::write_file(assets / "sprites.manifest", "spr_start 1 640 1136 320 568\nspr_blank 1 10 10 5 5\n");
    tf::test::write_file(assets / "sprites" / "spr_blank.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    tf::test::write_file(assets / "sounds" / "snd_bg4.ogg", "not a sound at all");
    VirtualDisplay xvfb("320x568");
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    const fs::path log = tmp.path() / "stderr";
    Child game({"sh", "-c", "exec env DISPLAY=" + xvfb.name + " " + game_env(tmp.path(), assets, true) + "'" TWOFOLD_GAME_PATH
                            "' 2>'" + log.string() + "'"});
    // The box (where the desktop can show one) holds the game until it is closed.
    int status = -2;
    for (int i = 0; i < 300 && status == -2; ++i) {
        int st = 0;
        if (::waitpid(game.pid, &st, WNOHANG) == game.pid) {
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            game.pid = -1;
            break;
        }
        shell("DISPLAY=" + xvfb.name + " xdotool search --name '^Twofold$' key --window %@ Return");
        std::this_thread::sleep_for(50ms);
    }
    std::string err;
    {
        std::ifstream in(log);
        err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(err.rfind("twofold: missing or broken assets in " + assets.string() + ":", 0), 0u) << err;
    const std::string first = err.substr(0, err.find('\n'));
    for (const char* item : {"sprites/spr_blank.svg (draws nothing)", "sounds/snd_bg4.ogg (not an Ogg Vorbis sound)"})
        EXPECT_NE(first.find(item), std::string::npos) << item << " not named in: " << err;
    EXPECT_EQ(first.find("spr_start"), std::string::npos) << err;
    EXPECT_EQ(first.find("snd_bg2"), std::string::npos) << err;
    EXPECT_EQ(status, 1) << err;
}

TEST(GameBinary, WithoutADataFolderItPlaysAndWritesNothingInTheFolderItRunsIn) {
    if (!have_display_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and sox";
    TempDir tmp;
    // The game's own assets: the taps below need the menu's buttons.
    const fs::path assets = fs::path(TWOFOLD_SOURCE_DIR) / "assets", away = tmp.path() / "away";
    fs::create_directories(away);
    VirtualDisplay xvfb("320x568");
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    const fs::path log = tmp.path() / "stderr";
    Child game({"sh", "-c", "cd '" + away.string() + "' && exec env -u HOME -u XDG_DATA_HOME -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" +
                                xvfb.name + " TWOFOLD_ASSETS='" + assets.string() +
                                "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" TWOFOLD_GAME_PATH "' 2>'" + log.string() + "'"});
    ASSERT_FALSE(wait_for_window(xvfb.name, game).empty()) << "no window";
    // The menu opens after the start screen; its size button and then "3*3"
    // each write type.ini, the music button writes music.ini.
    std::this_thread::sleep_for(2500ms);
    const std::string tap = "DISPLAY=" + xvfb.name + " xdotool mousemove ";
    for (auto [x, y, wait] : {std::tuple{60, 525, 600}, {160, 200, 1500}, {160, 200, 1500}}) {
        shell(tap + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.05 mouseup 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    EXPECT_TRUE(game.running()) << "the game must play on without a folder";
    EXPECT_EQ(game.stop(SIGTERM, 5000ms), 0);
    const std::string err = tf::test::file_text(log);
    EXPECT_EQ(err.rfind("twofold: progress cannot be saved: neither XDG_DATA_HOME nor HOME names an absolute folder; "
                        "playing without saving\n", 0), 0u) << err;
    EXPECT_EQ(err.find("cannot be saved", 20), std::string::npos) << "said more than once: " << err;
    EXPECT_TRUE(fs::is_empty(away)) << "wrote into the folder it was started from";
}

// The window's class is the desktop entry's id (its StartupWMClass) and it
// carries the game's icon; without the icon file it says so and plays on.
TEST(GameBinary, TheWindowHasTheAppIdAsItsClassAndTheGamesIcon) {
    for (const char* tool : {"Xvfb", "xdotool", "xprop", "sox"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets", log = tmp.path() / "stderr";
    make_assets(assets);
    VirtualDisplay xvfb("320x568");
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    const auto start = [&] {
        return std::make_unique<Child>(std::vector<std::string>{
            "sh", "-c", "exec env -u SDL_VIDEO_X11_WMCLASS DISPLAY=" + xvfb.name + " " + game_env(tmp.path(), assets, true) +
                            "'" TWOFOLD_GAME_PATH "' 2>'" + log.string() + "'"});
    };
    const auto read_log = [&] { return tf::test::file_text(log); };
    auto game = start();
    const std::string window = wait_for_window(xvfb.name, *game);
    ASSERT_FALSE(window.empty()) << "no window";
    // The first window found may be one SDL replaces while it sets up its
    // renderer: a property read of a window that is gone is asked again of
    // the window found then.
    const auto property = [&](const std::string& args) {
        std::string id = window, out;
        for (int i = 0; i < 50; ++i) {
            out = shell("DISPLAY=" + xvfb.name + " xprop -id " + id + " " + args).output;
            if (out.find("BadWindow") == std::string::npos) break;
            std::this_thread::sleep_for(100ms);
            id = wait_for_window(xvfb.name, *game);
        }
        return out;
    };
    EXPECT_EQ(property("WM_CLASS"), "WM_CLASS(STRING) = \"dev.twofold.Twofold\", \"dev.twofold.Twofold\"\n");
    // _NET_WM_ICON: width, height, then ARGB pixels: the icon's 64 x 64, with
    // its backdrop opaque at the centre and its corners clear. It is set
    // just after the first frame.
    std::string icon;
    for (int i = 0; i < 100; ++i) {
        icon = property("-notype -f _NET_WM_ICON 32c _NET_WM_ICON");
        if (icon.find('=') != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    std::vector<unsigned long> values;
    for (std::size_t at = icon.find('='); at != std::string::npos && at + 1 < icon.size(); at = icon.find(',', at + 1))
        values.push_back(std::stoul(icon.substr(at + 1)));
    ASSERT_EQ(values.size(), 2u + 64 * 64) << icon.substr(0, 200);
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    const auto alpha = [&](int x, int y) { return values[2 + y * 64 + x] >> 24; };
    EXPECT_EQ(alpha(32, 32), 255u);
    EXPECT_EQ(alpha(0, 0), 0u);
    EXPECT_EQ(read_log(), "") << "a message on a good start";
    EXPECT_EQ(game->stop(SIGTERM, 5000ms), 0);

    fs::remove(assets / "icon.svg");
    game = start();
    ASSERT_FALSE(wait_for_window(xvfb.name, *game).empty()) << "no window without the icon";
    for (int i = 0; i < 100 && read_log().empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(game->running());
    EXPECT_EQ(game->stop(SIGTERM, 5000ms), 0);
    EXPECT_EQ(read_log().rfind("twofold: the window shows no icon (" + (assets / "icon.svg").string() + ": ", 0), 0u) << read_log();
}

// A display that is named but refuses for a moment (its server still
// starting) is tried again; one that never answers is given up within seconds.
TEST(GameBinary, ADisplayThatRefusesForAMomentIsTriedAgain) {
    if (!have_display_tools()) GTEST_SKIP() << "needs Xvfb, xdotool and sox";
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets";
    make_assets(assets);
    // A display number no server has.
    int number = 400 + static_cast<int>(::getpid() % 400);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    Child game({"sh", "-c", "exec env DISPLAY=" + display + " " + game_env(tmp.path(), assets, true) + "'" TWOFOLD_GAME_PATH "'"});
    std::this_thread::sleep_for(300ms);
    Child server({"Xvfb", display, "-screen", "0", "320x568x24", "-nolisten", "tcp"});
    EXPECT_FALSE(wait_for_window(display, game).empty()) << "the game gave up on a display that came up";
    EXPECT_EQ(game.stop(SIGTERM, 5000ms), 0);
    server.stop(SIGTERM, 2000ms);

    const auto start = std::chrono::steady_clock::now();
    Result none = shell("env DISPLAY=" + display + " " + game_env(tmp.path(), assets, true) + "'" TWOFOLD_GAME_PATH "'");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output.rfind("twofold: no display available (", 0), 0u) << none.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(GameBinary, ShowsTheCanvasLetterboxedAndHoldsWhileHidden) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir tmp;
    const fs::path assets = tmp.path() / "assets";
    make_assets(assets);

    // The game itself tries a display that refuses it for a moment again,
    // so one start is enough.
    VirtualDisplay xvfb("800x800");
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    const std::string display = xvfb.name;
    // 500 x 710: the canvas at 0.625 (400 x 710) with 50-pixel bars on the sides.
    const std::string env = "DISPLAY=" + display + " ";
    ::setenv("DISPLAY", display.c_str(), 1);
    auto game = std::make_unique<Child>(std::vector<std::string>{
        "sh", "-c", "exec " + game_env(tmp.path(), assets, true) + "TWOFOLD_WINDOW=500x710 '" TWOFOLD_GAME_PATH "'"});
    std::string window;
    for (int i = 0; i < 100 && window.empty() && game->running(); ++i) {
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
    const std::string shot = (tmp.path() / "shot.png").string();
    std::string centre, bar, colours;
    for (int i = 0; i < 20 && centre != kStartColour; ++i) {
        if (shell(env + "import -window " + window + " '" + shot + "'").status != 0) continue;
        centre = shell("convert '" + shot + "' -format '%[hex:p{250,355}]' info:").output;
        if (!centre.empty()) centre = "#" + centre.substr(0, 6);
    }
    bar = shell("convert '" + shot + "' -format '%[hex:p{20,355}]' info:").output.substr(0, 6);
    colours = shell("convert '" + shot + "' -format '%k' info:").output;
    EXPECT_EQ(centre, kStartColour) << "the start image did not show after the window came back";
    EXPECT_EQ(bar, "F2EFE8");           // letterbox bar: the ground colour
    EXPECT_GE(std::stoi(colours), 2);   // not one blank colour
    EXPECT_TRUE(fs::is_directory(tmp.path() / "data" / "Twofold" / "twofold")) << "settings folder not made";

    EXPECT_TRUE(game->running());
    EXPECT_EQ(game->stop(SIGTERM, 5000ms), 0);  // a quit request ends it cleanly
    ::unsetenv("DISPLAY");
}

}  // namespace
