#include <gtest/gtest.h>

#include "board4/cell.hpp"
#include "board4/control.hpp"
#include "game/globals.hpp"
#include "tests/support/menu.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"

namespace tf {
namespace {

using test::arrow;
using test::button;
using test::kClick;
using test::Game;
using test::tap;

// The arrows stay hidden until the value buttons rest (their 32nd update),
// then fade in over ten updates; a tap counts only once they are fully shown.
TEST(CustomPanel, ArrowsFadeInOnceTheValueButtonsRestAndIgnoreTapsUntilOpaque) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse update order" : "creation update order");
        Game g;
        g.rt().set_reverse_updates(reverse);
        test::open_menu(g);
        tap(g, button(g, 1));
        ASSERT_EQ(g.rt().find<game_button1>().size(), 6u);
        game_button1* plus = arrow(g, 1, 1);
        // The resting buttons tell the arrows in the same frame or, when the
        // arrows update first, in the next.
        const int first_shown = reverse ? 33 : 32;
        for (int after = 1; after < first_shown; ++after) {
            g.sim.step();
            ASSERT_EQ(plus->alpha, 0) << after;
        }
        for (int step = 1; step <= 8; ++step) {
            g.sim.step();
            ASSERT_NEAR(plus->alpha, 0.1 * step, 1e-9) << step;
        }
        const FrameOutput& early = tap(g, plus);  // alpha 0.9 in this update
        EXPECT_NEAR(plus->alpha, 0.9, 1e-9);
        EXPECT_EQ(test::count_sound(early, kClick), 0);
        EXPECT_EQ(plus->pressed, 0);
        EXPECT_EQ(globals(g.rt()).custom_walls, 0);

        const FrameOutput& shown = tap(g, plus);  // the tenth step: fully shown
        EXPECT_EQ(plus->alpha, 1);
        EXPECT_EQ(test::count_sound(shown, kClick), 1);
        EXPECT_EQ(plus->pressed, 1);
        EXPECT_EQ(globals(g.rt()).custom_walls, 1);
        for (game_button1* a : g.rt().find<game_button1>()) EXPECT_EQ(a->alpha, 1);
        g.sim.step();
        EXPECT_EQ(plus->alpha, 1);
    }
}

TEST(CustomPanel, ArrowsStepTheirRowsValueWithinZeroToFour) {
    struct Case {
        const char* name;
        double row, right, type1, type2;  // the tapped arrow and the values before
        double want1, want2;              // the values after
    } cases[] = {
        {"blocked up", 1, 1, 2, 0, 3, 0},        {"blocked up at 4", 1, 1, 4, 0, 4, 0},
        {"blocked down at 0", 1, 0, 0, 3, 0, 3}, {"blocked down", 1, 0, 4, 3, 3, 3},
        {"extra up", 2, 1, 1, 3, 1, 4},          {"extra up at 4", 2, 1, 1, 4, 1, 4},
        {"extra down at 0", 2, 0, 2, 0, 2, 0},   {"extra down", 2, 0, 0, 1, 0, 0},
        {"size row right", 0, 1, 2, 2, 2, 2},    {"size row left", 0, 0, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        test::open_menu(g);
        test::open_panel(g, 1);
        g.sim.run(10);
        globals(g.rt()).custom_walls = c.type1;
        globals(g.rt()).custom_extra_tiles = c.type2;
        game_button1* a = arrow(g, c.row, c.right);
        const FrameOutput& f = tap(g, a);
        EXPECT_EQ(test::count_sound(f, kClick), 1);
        EXPECT_EQ(a->pressed, 1);
        EXPECT_EQ(globals(g.rt()).custom_walls, c.want1);
        EXPECT_EQ(globals(g.rt()).custom_extra_tiles, c.want2);
        EXPECT_EQ(globals(g.rt()).custom_size, 1);
    }
}

TEST(CustomPanel, ArrowsDrawMirroredOnTheLeftWithTheRowLabels) {
    Game g;
    test::open_menu(g);
    test::open_panel(g, 1);
    const FrameOutput& f = g.sim.step();
    auto has = [&](const DrawSprite& want) {
        return std::find(f.draws.begin(), f.draws.end(), DrawCommand{want}) != f.draws.end();
    };
    // 35 updates after the tap: the arrows are at 0.3 or 0.4, by update order.
    const double alpha = arrow(g, 0, 0)->alpha;
    ASSERT_GT(alpha, 0.25);
    ASSERT_LT(alpha, 0.45);
    const char* labels[] = {"spr_game_word1", "spr_game_word3", "spr_game_word5"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const double y = 400 + 200 * row;
        EXPECT_TRUE(has({"spr_game_ui6", 0, 100, y, -1, 1, 0, kWhite, alpha}));
        EXPECT_TRUE(has({"spr_game_ui6", 0, 530, y, 1, 1, 0, kWhite, alpha}));
        EXPECT_TRUE(has({"spr_game_ui5", 0, 540, y + 10, 1, 1, 0, kWhite, alpha}));
        EXPECT_TRUE(has({labels[row], 0, 325, y - 70, 1, 1, 0, kWhite, alpha}));
    }
    EXPECT_EQ(std::count_if(f.draws.begin(), f.draws.end(),
                            [](const DrawCommand& d) {
                                const auto* s = std::get_if<DrawSprite>(&d);
                                return s && s->sprite.rfind("spr_game_word", 0) == 0;
                            }),
              3);
}

// "GO!" takes the values as they are when its cooldown ends, 15 updates after
// the tap, and opens the board without a fade.
TEST(CustomPanel, GoWritesTheValuesHeldAtTheEndOfItsCooldownAndOpensTheBoard) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse update order" : "creation update order");
        Game g;
        g.rt().set_reverse_updates(reverse);
        test::open_menu(g);
        test::open_panel(g, 1);
        g.sim.run(10);
        game_button2* go = g.rt().first<game_button2>();
        ASSERT_EQ(go->x, 520);
        ASSERT_EQ(go->y, 1000);
        tap(g, arrow(g, 1, 1));
        g.sim.run(15);
        tap(g, arrow(g, 1, 1));  // blocked cells 2
        g.sim.run(16);

        const FrameOutput& f = tap(g, go);
        EXPECT_EQ(test::count_sound(f, kClick), 1);
        EXPECT_EQ(go->pressed, 1);
        tap(g, arrow(g, 2, 1));  // during the cooldown: extra tiles 1
        g.sim.run(12);
        tap(g, arrow(g, 1, 1));  // the 14th update after: blocked cells 3
        EXPECT_EQ(g.rt().screen(), "rm_game");
        EXPECT_EQ(go->pressed, 1);
        EXPECT_EQ(g.dir.read("type.ini"), "");

        g.sim.step();
        EXPECT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(g.dir.read("type.ini"), "[type]\ntype=2\ntype1=3\ntype2=1\nplay=0\n");
        EXPECT_FALSE(g.rt().exists<game_room4>());
    }
}

// The whole road: arrows, "GO!", and the board that opens with the choice.
TEST(CustomPanel, ACustomBoardOpensWithTheChosenBlockedCellsAndExtraTiles) {
    Game g;
    test::open_menu(g);
    test::open_panel(g, 1);
    g.sim.run(10);
    for (int i = 0; i < 3; ++i) {
        if (i < 2) tap(g, arrow(g, 1, 1));
        tap(g, arrow(g, 2, 1));
        g.sim.run(15);
    }
    ASSERT_EQ(globals(g.rt()).custom_walls, 2);
    ASSERT_EQ(globals(g.rt()).custom_extra_tiles, 3);
    tap(g, g.rt().first<game_button2>());
    g.sim.run(15);
    ASSERT_EQ(g.rt().screen(), "rm_game_4");
    const control* board = g.rt().first<control>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->walls_wanted, 2);
    EXPECT_EQ(globals(g.rt()).max_extra_tiles, 3);
    int blocked = 0;
    for (const square* c : g.rt().find<square>()) blocked += c->wall == 1;
    EXPECT_EQ(blocked, 2);
}

}  // namespace
}  // namespace tf
