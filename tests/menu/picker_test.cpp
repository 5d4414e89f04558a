// The challenge panel of the menu: a button per level and the random one, in two columns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board4/control.hpp"
#include "challenge/levels.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"
#include "store/game_files.hpp"
#include "tests/support/menu.hpp"

namespace tf::test {
namespace {

std::vector<game_button4*> pickers(Game& g) { return g.rt().find<game_button4>(); }

game_button4* picker(Game& g, double code) {
    for (game_button4* b : pickers(g))
        if (b->code == code) return b;
    return nullptr;
}

// Opens the challenge panel and runs until its buttons rest.
void open_challenges(Game& g) {
    open_menu(g);
    open_panel(g, 2);
}

// As many buttons as the level table has rows, and the random one.
int level_count() { return static_cast<int>(levels().size()); }

TEST(ChallengePicker, AButtonPerLevelAndTheRandomOneInTwoColumnsSlideInAtTheirSpeeds) {
    Game g;
    open_menu(g);
    tap(g, button(g, 2));
    // Created row by row, left then right, all at x 800: the left column
    // holds the first codes, the right one the rest and the random button.
    const auto b = pickers(g);
    const int n = level_count(), rows = (n + 2) / 2;
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n + 1));
    std::vector<double> want_codes;
    for (int i = 0; i < rows; ++i)
        for (int col = 0; col < 2; ++col)
            if (i + rows * col <= n) want_codes.push_back(i + rows * col);
    for (std::size_t k = 0; k < b.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b[k]->code, want_codes[k]);
        EXPECT_EQ(b[k]->column, b[k]->code < rows ? 0 : 1);
        EXPECT_EQ(b[k]->x, 800);
        EXPECT_EQ(b[k]->layer(), Layer::CellsAndButtons);
        EXPECT_TRUE(b[k]->random_level >= 1 && b[k]->random_level <= n);
    }
    EXPECT_EQ(g.rt().find<game_button3>().size(), 1u);
    for (int u = 1; u <= 40; ++u) {
        SCOPED_TRACE(u);
        g.sim.step();
        const double left = u <= 31 ? 800 - 20 * u : 170;
        const double right = u <= 32 ? 800 - 10 * u : 470;
        for (game_button4* p : b) EXPECT_EQ(p->x, p->column == 0 ? left : right);
    }
}

// Every count of levels the game has room for lays out on the panel at
// rest: each button on the canvas, none over another or the back button.
TEST(ChallengePicker, AsManyLevelsAsThereIsRoomForFitThePanel) {
    struct Box {
        double left, top, right, bottom;
        bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    };
    const auto box = [](const Entity& e) {
        const SpriteInfo* s = e.rt().sprites().find(e.sprite);
        return Box{e.x - s->origin_x, e.y - s->origin_y, e.x - s->origin_x + s->width, e.y - s->origin_y + s->height};
    };
    std::vector<menu_parts> parts;
    for (int count = 1; count <= kMaxLevels; ++count) parts.push_back(menu_parts{count});
    for (const menu_parts& p : parts) {
        SCOPED_TRACE(p.levels);
        Game g;
        g.rt().add_screen("picker_probe", [&p](Runtime& r) {
            r.create<game_control>(0, 0, Layer::Screen, p);
            r.create<game_draw>(0, 0, Layer::Screen);
        });
        g.open("picker_probe");
        g.sim.run(32);
        open_panel(g, 2);
        const auto b = pickers(g);
        ASSERT_EQ(b.size(), static_cast<std::size_t>(p.levels + 1));
        std::set<double> codes;
        for (const game_button4* x : b) codes.insert(x->code);
        EXPECT_EQ(codes.size(), b.size());
        EXPECT_EQ(*codes.rbegin(), p.levels) << "the random button's code is the number of levels";
        const game_button3* back = g.rt().first<game_button3>();
        ASSERT_NE(back, nullptr);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const Box a = box(*b[i]);
            EXPECT_TRUE(a.left >= 0 && a.right <= 640 && a.top >= 0 && a.bottom <= 1136) << "code " << b[i]->code;
            EXPECT_FALSE(a.overlaps(box(*back))) << "code " << b[i]->code << " over the back button";
            for (std::size_t j = i + 1; j < b.size(); ++j)
                EXPECT_FALSE(a.overlaps(box(*b[j]))) << "codes " << b[i]->code << " and " << b[j]->code;
        }
    }
}

// Every code starts its level through type.ini, with no custom options, and
// the fade opens a 4x4 board that plays it; the random button's code (the
// number of levels) plays the level it drew when the panel opened.
TEST(ChallengePicker, EachCodeStartsItsLevel) {
    for (int code = 0; code <= level_count(); ++code) {
        SCOPED_TRACE(code);
        Game g(static_cast<std::uint64_t>(code + 11));
        g.dir.write("type.ini", "[type]\ntype=1\ntype1=3\ntype2=4\nplay=0\n");  // an earlier custom choice
        open_challenges(g);
        game_button4* b = picker(g, code);
        ASSERT_NE(b, nullptr);
        const double drawn = b->random_level;
        g.sim.run(50);
        EXPECT_EQ(b->random_level, drawn) << "the random level changed before the tap";
        const double level = code == level_count() ? drawn : code + 1;
        const FrameOutput f = tap(g, b);
        EXPECT_EQ(count_sound(f, kClick), 1);
        EXPECT_EQ(b->pressed, 1);
        EXPECT_EQ(g.rt().find<game_room4>().size(), 1u);
        const game_room4* fade = g.rt().first<game_room4>();
        EXPECT_EQ(fade->x, 320);
        EXPECT_EQ(fade->y, 600);
        EXPECT_EQ(g.dir.read("type.ini"),
                  "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(static_cast<int>(level)) + "\n");
        for (int u = 0; u < 50 && g.rt().screen() != "rm_game_4"; ++u) g.sim.step();
        ASSERT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(globals(g.rt()).challenge_level, level);
        ASSERT_TRUE(g.rt().exists<control_play>());
        EXPECT_EQ(globals(g.rt()).max_extra_tiles, 0);
        for (const square* c : g.rt().first<control>()->cells) EXPECT_NE(c->wall, 1);
    }
}

TEST(ChallengePicker, RandomLevelCoversEveryLevel) {
    std::set<double> seen, want;
    for (int level = 1; level <= level_count(); ++level) want.insert(level);
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Game g(seed);
        open_challenges(g);
        seen.insert(picker(g, level_count())->random_level);
    }
    EXPECT_EQ(seen, want);
}

// Pressed for good: one tap per button; `music_started` set from the 15th update
// after the tap on.
TEST(ChallengePicker, OneTapPerButtonAndTheTrackMarkedFromThe15thUpdate) {
    Game g;
    open_challenges(g);
    game_button4* b = picker(g, 1);
    globals(g.rt()).music_started = 0;
    tap(g, b);  // the tap's update counts 1
    EXPECT_EQ(b->timer, 1);
    for (int after = 1; after <= 20; ++after) {
        g.sim.step();
        EXPECT_EQ(globals(g.rt()).music_started, after >= 15 ? 1 : 0) << after;
        if (after == 15) globals(g.rt()).music_started = 0;  // set again on every later update
    }
    g.dir.write("type.ini", "[type]\nplay=4\n");
    const FrameOutput f = tap(g, b);
    EXPECT_EQ(count_sound(f, kClick), 0);
    EXPECT_EQ(g.dir.read("type.ini"), "[type]\nplay=4\n");
    EXPECT_EQ(b->pressed, 1);
}

// Only a fade to the menu blocks taps: a second button tapped during the
// first fade writes again, and the board starts with the level written last.
TEST(ChallengePicker, ASecondButtonDuringTheFadeWinsAndAFadeToTheMenuBlocks) {
    {
        Game g;
        open_challenges(g);
        tap(g, picker(g, 0));
        g.sim.run(10);
        tap(g, picker(g, 4));
        EXPECT_EQ(g.rt().find<game_room4>().size(), 2u);
        for (int u = 0; u < 50 && g.rt().screen() != "rm_game_4"; ++u) g.sim.step();
        ASSERT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(globals(g.rt()).challenge_level, 5);
    }
    {
        Game g;
        open_challenges(g);
        g.rt().create<game4_room>(320, 640, Layer::Fades);
        const FrameOutput f = tap(g, picker(g, 2));
        EXPECT_EQ(count_sound(f, kClick), 0);
        EXPECT_EQ(picker(g, 2)->pressed, 0);
        EXPECT_EQ(g.dir.read("type.ini"), "");
    }
}

TEST(ChallengePicker, DrawsShadowFaceAndLabel) {
    Game g;
    open_challenges(g);
    game_button4* b = picker(g, 4);
    b->image_alpha = 0.5;
    game_button4* pressed = picker(g, 3);
    const FrameOutput f = tap(g, pressed);
    const double x = b->x, y = b->y;
    std::vector<DrawSprite> got;
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d); s && s->y >= y && s->y <= y + 10 && s->x >= x && s->x <= x + 10)
            got.push_back(*s);
    const std::vector<DrawSprite> want = {
        {"spr_game_ui8", 0, x + 10, y + 10, 1, 1, 0, kWhite, 0.5},
        {"spr_game_ui7", 0, x, y, 1, 1, 0, kWhite, 0.5},
        {"spr_game_ui16", 4, x, y, 1, 1, 0, kWhite, 0.5},
    };
    EXPECT_EQ(got, want);
    bool pressed_face = false;
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d))
            pressed_face = pressed_face ||
                           (s->sprite == "spr_game_ui7" && s->frame == 1 && s->x == pressed->x && s->y == pressed->y);
    EXPECT_TRUE(pressed_face);
}

}  // namespace
}  // namespace tf::test
