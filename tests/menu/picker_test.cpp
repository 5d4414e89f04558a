// The challenge panel of the menu: six challenge buttons in two columns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board4/control.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"
#include "tests/support/menu.hpp"

namespace tf::test {
namespace {

std::vector<game_button4*> pickers(Game& g) { return g.rt().find<game_button4>(); }

game_button4* picker(Game& g, double code) {
    for (game_button4* b : pickers(g))
        if (b->x2 == code) return b;
    return nullptr;
}

// Opens the challenge panel and runs until its buttons rest.
void open_challenges(Game& g) {
    open_menu(g);
    open_panel(g, 2);
}

TEST(ChallengePicker, SixButtonsInTwoColumnsSlideInAtTheirSpeeds) {
    Game g;
    open_menu(g);
    tap(g, button(g, 2));
    // Created row by row, left then right, all at x 800.
    const auto b = pickers(g);
    ASSERT_EQ(b.size(), 6u);
    const double want_codes[] = {0, 3, 1, 4, 2, 5};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b[k]->x2, want_codes[k]);
        EXPECT_EQ(b[k]->x1, k % 2);
        EXPECT_EQ(b[k]->y, 300 + 240 * static_cast<double>(k / 2));
        EXPECT_EQ(b[k]->x, 800);
        EXPECT_EQ(b[k]->layer(), Layer::Draw2);
        EXPECT_TRUE(b[k]->play >= 1 && b[k]->play <= 5);
    }
    EXPECT_EQ(g.rt().find<game_button3>().size(), 1u);
    for (int u = 1; u <= 40; ++u) {
        SCOPED_TRACE(u);
        g.sim.step();
        const double left = u <= 31 ? 800 - 20 * u : 170;
        const double right = u <= 32 ? 800 - 10 * u : 470;
        for (game_button4* p : b) EXPECT_EQ(p->x, p->x1 == 0 ? left : right);
    }
}

// Every code starts its level through type.ini, with no custom options, and
// the fade opens a 4x4 board that plays it; code 5 plays the level it drew
// when the panel opened.
TEST(ChallengePicker, EachCodeStartsItsLevel) {
    for (int code = 0; code <= 5; ++code) {
        SCOPED_TRACE(code);
        Game g(static_cast<std::uint64_t>(code + 11));
        g.dir.write("type.ini", "[type]\ntype=1\ntype1=3\ntype2=4\nplay=0\n");  // an earlier custom choice
        open_challenges(g);
        game_button4* b = picker(g, code);
        ASSERT_NE(b, nullptr);
        const double drawn = b->play;
        g.sim.run(50);
        EXPECT_EQ(b->play, drawn) << "the random level changed before the tap";
        const double level = code == 5 ? drawn : code + 1;
        const FrameOutput f = tap(g, b);
        EXPECT_EQ(count_sound(f, kClick), 1);
        EXPECT_EQ(b->x4, 1);
        EXPECT_EQ(g.rt().find<game_room4>().size(), 1u);
        const game_room4* fade = g.rt().first<game_room4>();
        EXPECT_EQ(fade->x, 320);
        EXPECT_EQ(fade->y, 600);
        EXPECT_EQ(g.dir.read("type.ini"),
                  "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(static_cast<int>(level)) + "\n");
        for (int u = 0; u < 50 && g.rt().screen() != "rm_game_4"; ++u) g.sim.step();
        ASSERT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(globals(g.rt()).play, level);
        ASSERT_TRUE(g.rt().exists<control_play>());
        EXPECT_EQ(globals(g.rt()).word, 0);
        for (const square* c : g.rt().first<control>()->cells) EXPECT_NE(c->black, 1);
    }
}

TEST(ChallengePicker, RandomLevelCoversAllFive) {
    std::set<double> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Game g(seed);
        open_challenges(g);
        seen.insert(picker(g, 5)->play);
    }
    EXPECT_EQ(seen, (std::set<double>{1, 2, 3, 4, 5}));
}

// Pressed for good: one tap per button; `sound` set from the 15th update
// after the tap on.
TEST(ChallengePicker, OneTapPerButtonAndTheTrackMarkedFromThe15thUpdate) {
    Game g;
    open_challenges(g);
    game_button4* b = picker(g, 1);
    globals(g.rt()).sound = 0;
    tap(g, b);  // the tap's update counts 1
    EXPECT_EQ(b->timer, 1);
    for (int after = 1; after <= 20; ++after) {
        g.sim.step();
        EXPECT_EQ(globals(g.rt()).sound, after >= 15 ? 1 : 0) << after;
        if (after == 15) globals(g.rt()).sound = 0;  // set again on every later update
    }
    g.dir.write("type.ini", "[type]\nplay=4\n");
    const FrameOutput f = tap(g, b);
    EXPECT_EQ(count_sound(f, kClick), 0);
    EXPECT_EQ(g.dir.read("type.ini"), "[type]\nplay=4\n");
    EXPECT_EQ(b->x4, 1);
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
        EXPECT_EQ(globals(g.rt()).play, 5);
    }
    {
        Game g;
        open_challenges(g);
        g.rt().create<game4_room>(320, 640, Layer::Square);
        const FrameOutput f = tap(g, picker(g, 2));
        EXPECT_EQ(count_sound(f, kClick), 0);
        EXPECT_EQ(picker(g, 2)->x4, 0);
        EXPECT_EQ(g.dir.read("type.ini"), "");
    }
}

TEST(ChallengePicker, DrawsShadowFaceAndLabel) {
    Game g;
    open_challenges(g);
    game_button4* b = picker(g, 4);
    b->image_alpha = 0.5;
    const FrameOutput f = tap(g, picker(g, 3));
    std::vector<DrawSprite> got;
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d); s && s->y >= 540 && s->y <= 550 && s->x >= 470)
            got.push_back(*s);
    const std::vector<DrawSprite> want = {
        {"spr_game_ui8", 0, 480, 550, 1, 1, 0, kWhite, 0.5},
        {"spr_game_ui7", 0, 470, 540, 1, 1, 0, kWhite, 0.5},
        {"spr_game_ui16", 4, 470, 540, 1, 1, 0, kWhite, 0.5},
    };
    EXPECT_EQ(got, want);
    bool pressed_face = false;
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d))
            pressed_face = pressed_face || (s->sprite == "spr_game_ui7" && s->frame == 1 && s->x == 470 && s->y == 300);
    EXPECT_TRUE(pressed_face);
}

}  // namespace
}  // namespace tf::test
