// The art agrees with the code: every image the manifest lists has its file at
// the manifest's size, every image and font the game's sources name is listed,
// and real runs of every screen draw only listed images at frames they have.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "board4/cell.hpp"
#include "engine/sprites.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/files.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TWOFOLD_SOURCE_DIR;
const fs::path kAssets = kSource / "assets";

tf::SpriteBook sprites() {
    std::vector<std::string> errors;
    tf::SpriteBook book = tf::SpriteBook::load(kAssets / "sprites.manifest", &errors);
    for (const auto& e : errors) ADD_FAILURE() << "sprites.manifest " << e;
    return book;
}

std::map<std::string, tf::FontInfo, std::less<>> fonts() {
    std::vector<std::string> errors;
    auto f = tf::parse_font_manifest(tf::test::file_text(kAssets / "fonts.manifest"), &errors);
    for (const auto& e : errors) ADD_FAILURE() << "fonts.manifest " << e;
    return f;
}

// A number attribute of the root <svg> element, or -1.
double svg_attribute(const std::string& svg, const std::string& name) {
    std::smatch root;
    if (!std::regex_search(svg, root, std::regex("<svg\\b[^>]*>"))) return -1;
    std::smatch m;
    const std::string tag = root.str();
    if (!std::regex_search(tag, m, std::regex("\\s" + name + "=\"([0-9.]+)\""))) return -1;
    return std::stod(m[1].str());
}

// Every quoted name with the given prefix in the game's sources, with the file
// it was first seen in.
std::map<std::string, std::string> names_in_sources(const std::string& prefix) {
    std::map<std::string, std::string> names;
    const std::regex literal("\"(" + prefix + "[A-Za-z0-9_]*)\"");
    for (const char* folder : {"shell", "board4", "board3", "score", "challenge"}) {
        if (!fs::exists(kSource / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".hpp") continue;
            const std::string text = tf::test::file_text(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
                names.emplace((*it)[1].str(), fs::relative(entry.path(), kSource).string());
        }
    }
    return names;
}

}  // namespace

TEST(Assets, EveryListedImageHasItsFileAtTheListedSize) {
    const tf::SpriteBook book = sprites();
    ASSERT_FALSE(book.all().empty());
    for (const auto& [name, info] : book.all()) {
        SCOPED_TRACE(name);
        const fs::path file = kAssets / "sprites" / (name + ".svg");
        ASSERT_TRUE(fs::exists(file)) << file;
        const std::string svg = tf::test::file_text(file);
        EXPECT_DOUBLE_EQ(svg_attribute(svg, "width"), info.frames * info.width);
        EXPECT_DOUBLE_EQ(svg_attribute(svg, "height"), info.height);
        // Words must be outlines: the desktop's rasteriser draws no <text>.
        EXPECT_EQ(svg.find("<text"), std::string::npos);
    }
    // And no stray file that the manifest forgot.
    for (const auto& entry : fs::directory_iterator(kAssets / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        EXPECT_NE(book.find(entry.path().stem().string()), nullptr) << entry.path();
    }
}

TEST(Assets, EveryImageAndFontTheSourcesNameIsListed) {
    const tf::SpriteBook book = sprites();
    const auto images = names_in_sources("spr_");
    EXPECT_FALSE(images.empty());
    for (const auto& [name, file] : images) EXPECT_NE(book.find(name), nullptr) << name << " named in " << file;
    const auto listed = fonts();
    for (const auto& [name, file] : names_in_sources("fnt"))
        EXPECT_TRUE(listed.contains(name)) << name << " named in " << file;
}

namespace {

struct ScreenRun {
    const char* what;
    const char* screen;
    const char* type_ini;  // settings the board starts from, "" for none
    std::vector<std::pair<double, double>> taps;  // taps, 40 frames apart
    int swipes;            // swipes on the board, in turn right, down, left, up
    std::function<void(tf::test::Game&)> setup = nullptr;  // after the first frames
};

// Steps a game through a run and checks every command drawn on the way.
void check_run(const ScreenRun& run, const tf::SpriteBook& book,
               const std::map<std::string, tf::FontInfo, std::less<>>& font_list, std::set<std::string>& seen) {
    tf::test::Game g(7);
    if (*run.type_ini) g.dir.write("type.ini", run.type_ini);
    g.open(run.screen);
    auto check_frame = [&] {
        const tf::FrameOutput& out = g.sim.step();
        for (const auto& c : out.draws) {
            if (const auto* s = std::get_if<tf::DrawSprite>(&c)) {
                const tf::SpriteInfo* info = book.find(s->sprite);
                ASSERT_NE(info, nullptr) << s->sprite << " is drawn but not listed";
                EXPECT_GE(s->frame, 0) << s->sprite;
                EXPECT_LT(s->frame, info->frames) << s->sprite << " has too few frames";
                seen.emplace(s->sprite);
            } else {
                const auto& t = std::get<tf::DrawText>(c);
                EXPECT_TRUE(font_list.contains(t.font)) << "font '" << t.font << "' is drawn but not listed";
            }
        }
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n && !testing::Test::HasFatalFailure(); ++i) check_frame();
    };
    frames(40);
    if (run.setup) {
        run.setup(g);
        frames(3);
    }
    for (auto [x, y] : run.taps) {
        g.sim.press(x, y);
        check_frame();
        g.sim.release(x, y);
        frames(40);
    }
    static constexpr double kSwipe[4][2] = {{200, 0}, {0, 200}, {-200, 0}, {0, -200}};
    for (int i = 0; i < run.swipes && !testing::Test::HasFatalFailure(); ++i) {
        g.sim.press(320, 700);
        check_frame();
        g.sim.release(320 + kSwipe[i % 4][0], 700 + kSwipe[i % 4][1]);
        frames(24);
    }
}

}  // namespace

TEST(Assets, RunsOfEveryScreenDrawOnlyListedImagesAtFramesTheyHave) {
    const tf::SpriteBook book = sprites();
    const auto font_list = fonts();
    const std::vector<ScreenRun> runs = {
        {"start screen", "rm_start", "", {}, 0},
        {"menu, size panel", "rm_game", "", {{320, 400}}, 0},
        {"menu, custom panel", "rm_game", "", {{320, 660}, {530, 600}, {100, 800}}, 0},
        {"menu, challenge panel", "rm_game", "", {{320, 920}}, 0},
        {"menu, music", "rm_game", "", {{120, 1050}}, 0},
        {"4x4 board", "rm_game_4", "", {{570, 160}}, 60},
        {"4x4 custom board", "rm_game_4", "[type]\ntype=2\ntype1=4\ntype2=4\nplay=0\n", {}, 60},
        {"3x3 board", "rm_game_3", "", {}, 80},
        {"ice", "rm_game_4", "[type]\ntype=2\nplay=1\n", {}, 40},
        {"portals", "rm_game_4", "[type]\ntype=2\nplay=2\n", {}, 40},
        {"fire", "rm_game_4", "[type]\ntype=2\nplay=3\n", {}, 40},
        {"wind", "rm_game_4", "[type]\ntype=2\nplay=4\n", {}, 40},
        {"same value", "rm_game_4", "[type]\ntype=2\nplay=5\n", {}, 40},
        {"home", "rm_game_4", "", {{350, 160}}, 0},
        // Every face, 2 up to past the top value, frozen and with every marking.
        {"every cell look", "rm_game_4", "", {}, 0,
         [](tf::test::Game& g) {
             double v = 2;
             for (tf::square* c : g.rt().find<tf::square>()) {
                 c->occupied = 1;
                 c->value = v;
                 c->marking = c->number() % 5;
                 c->wall = c->number() % 7 == 3 ? 2 : 0;
                 v *= 2;
             }
         }},
    };
    std::set<std::string> seen;
    for (const ScreenRun& run : runs) {
        SCOPED_TRACE(run.what);
        check_run(run, book, font_list, seen);
    }
    // The runs reach the screens at all: the start image and the cells' faces.
    EXPECT_TRUE(seen.contains("spr_start"));
    EXPECT_TRUE(seen.contains("spr_bg3"));
}
