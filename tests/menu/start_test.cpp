/*
 * Checks which screen the start-up wait leads to and when a fade swaps screens. Each test builds
 * its own game, puts any type.ini in its folder before start_game, since the type is read on
 * creation, and then counts updates with run and step. The assertions sit on both sides of the
 * deciding update, so being one update early or late fails. The fade tests start from the menu
 * screen and share a helper that records a fade's opacity until its screen opens.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/screens.hpp"
#include "game/globals.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

// Returns the first match in draw order, or nullptr. The pointer leads into f.draws, so it must
// not be used after that frame's output is gone or replaced.
const DrawSprite* find_sprite(const FrameOutput& f, std::string_view name) {
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d); s && s->sprite == name) return s;
    return nullptr;
}

TEST(StartScreen, Opens61UpdatesLaterTheScreenThatTypeNames) {
    struct Case {
        const char* type_ini;  // nullptr: no file
        const char* screen;
    } cases[] = {
        {nullptr, "rm_game"},
        {"[type]\ntype=0\n", "rm_game"},
        {"[type]\ntype=1\n", "rm_game_3"},
        {"[type]\ntype=2\n", "rm_game_4"},
        {"[type]\ntype=3\n", "rm_game"},
        {"[type]\ntype=1.5\n", "rm_game"},
        {"[type]\ntype=-1\n", "rm_game"},
        {"[type]\ntype=two\n", "rm_game"},
        {"[other]\ntype=2\n", "rm_game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type_ini ? c.type_ini : "(no file)");
        test::Game g;
        if (c.type_ini) g.dir.write("type.ini", c.type_ini);
        globals(g.rt()).music_started = 1;  // left over from nothing: start-up must clear it
        start_game(g.rt());
        EXPECT_EQ(globals(g.rt()).music_started, 0);
        g.sim.run(60);
        EXPECT_EQ(g.rt().screen(), kStartScreen);
        ASSERT_NE(g.rt().first<start>(), nullptr);
        EXPECT_EQ(g.rt().first<start>()->timer, 60);
        g.sim.step();
        EXPECT_EQ(g.rt().screen(), c.screen);
        EXPECT_FALSE(g.rt().exists<start>());
    }
}

// "type" is read once, on creation; a later change of the file is not seen.
TEST(StartScreen, GoesByTheTypeReadOnCreation) {
    test::Game g;
    g.dir.write("type.ini", "[type]\ntype=1\n");
    start_game(g.rt());
    g.dir.write("type.ini", "[type]\ntype=2\n");
    g.sim.run(61);
    EXPECT_EQ(g.rt().screen(), "rm_game_3");
}

TEST(StartScreen, ShowsTheGamesNameWhileItWaits) {
    test::Game g;
    start_game(g.rt());
    EXPECT_NE(find_sprite(g.sim.step(), "spr_start"), nullptr);
}

// Runs a fade of kind F from the menu screen and returns the update on which
// its screen opened (0 if it never did within 100 updates).
template <class F>
int opening_update(test::Game& g, std::vector<double>* alphas = nullptr, std::vector<double>* drawn = nullptr) {
    g.open(kMenuScreen);
    F* f = g.rt().create<F>(320, 600, Layer::Fades);
    EXPECT_EQ(f->alpha, 0.1);
    for (int update = 1; update <= 100; ++update) {
        const FrameOutput& out = g.sim.step();
        // Must come before f is read: the fade goes away with the old screen, so f would dangle.
        // The lists therefore hold no entry for the opening update, 46 for a fade that opens on
        // its 47th.
        if (!g.rt().exists<F>()) return update;
        if (alphas) alphas->push_back(f->alpha);
        if (drawn) {
            const DrawSprite* s = find_sprite(out, "spr_fade");
            // -1 marks an update on which no fade sprite was drawn, a value no real opacity has.
            drawn->push_back(s ? s->alpha : -1);
        }
    }
    return 0;
}

TEST(Fades, EachOpensItsScreenOnItsFortySeventhUpdate) {
    {
        test::Game g;
        std::vector<double> alpha, drawn;
        EXPECT_EQ(opening_update<game_room4>(g, &alpha, &drawn), 47);
        EXPECT_EQ(g.rt().screen(), "rm_game_4");
        ASSERT_EQ(alpha.size(), 46u);
        // Index i holds update i + 1. From 0.1 the alpha grows by 0.03 an update: 0.13 after one,
        // 1.48 after 46. The drawn value stops at 1 while the field goes on.
        EXPECT_NEAR(alpha[0], 0.13, 1e-12);
        EXPECT_NEAR(alpha[45], 1.48, 1e-12);
        EXPECT_NEAR(drawn[0], 0.13, 1e-12);
        EXPECT_LT(drawn[28], 1.0);
        // Fully opaque from the 30th update on, not a hair below it.
        EXPECT_EQ(alpha[29], 1.0);
        for (std::size_t i = 29; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], 1.0) << "update " << i + 1;
    }
    {
        test::Game g;
        EXPECT_EQ(opening_update<game_room3>(g), 47);
        EXPECT_EQ(g.rt().screen(), "rm_game_3");
    }
    {
        test::Game g;
        EXPECT_EQ(opening_update<game4_room>(g), 47);
        EXPECT_EQ(g.rt().screen(), "rm_game");
    }
}

TEST(Fades, TheFadeCreatedFirstWinsAndEndsTheOthers) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse updates" : "creation-order updates");
        test::Game g;
        g.rt().set_reverse_updates(reverse);
        g.open(kMenuScreen);
        g.rt().create<game_room3>(320, 600, Layer::Fades);
        g.sim.run(5);
        g.rt().create<game_room4>(320, 600, Layer::Fades);
        // 5 + 41 makes 46 updates for the first fade but 41 for the second.
        g.sim.run(41);
        EXPECT_EQ(g.rt().screen(), "rm_game");
        g.sim.step();  // the first fade's 47th update
        EXPECT_EQ(g.rt().screen(), "rm_game_3");
        EXPECT_FALSE(g.rt().exists<game_room4>());
        // Long enough to pass the update on which the second fade would have opened its own
        // screen, had it survived.
        g.sim.run(10);
        EXPECT_EQ(g.rt().screen(), "rm_game_3");
    }
}

TEST(Fades, GlobalsSurviveTheScreenChange) {
    test::Game g;
    g.open(kMenuScreen);
    g.rt().create<game_room4>(320, 600, Layer::Fades);
    globals(g.rt()).music_started = 1;
    globals(g.rt()).custom_walls = 3;
    g.sim.run(47);
    EXPECT_EQ(g.rt().screen(), "rm_game_4");
    EXPECT_EQ(globals(g.rt()).music_started, 1);
    EXPECT_EQ(globals(g.rt()).custom_walls, 3);
}

}  // namespace
}  // namespace tf
