/*
 * Checks the score panel of both boards from outside: the ini files go in before a board opens,
 * the global score is set by hand or by real swipes, and one update later the panel's fields, its
 * draw commands and the saved top.ini are compared with exact values. Opening loads the stored
 * best and coins, while an update takes in a new score, so the order of writing, opening and
 * stepping matters in these tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "challenge/levels.hpp"
#include "game/colours.hpp"
#include "game/globals.hpp"
#include "score/rules.hpp"
#include "tests/support/boards.hpp"

namespace tf::test {
namespace {

// All the numbers differ, so a mode that loads another mode's slot gives a wrong best instead of
// passing by chance.
const char* kStored =
    "[top]\none=11\n3X3=12\n[play]\none=13\ntwo=14\nthree=15\nfour=16\nfive=17\n[gold]\none=9\n";

// Changes the first match only and returns the text as it came when there is none. An empty `from`
// would match at position 0 and put `to` in front, so the caller handles a mode without a slot
// separately.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each mode loads and stores its own best; classic and custom 4x4 boards
// share one; a new best is written the update it is reached.
TEST(ScorePanel, BestScorePerMode) {
    struct Case {
        const char* name;
        const char* screen;
        // A std::string because one row builds its text from the size of the level table; a
        // pointer into that temporary would dangle.
        std::string type_ini;
        const char* stored_line;  // the slot's line in kStored; "" for none
        double loaded;
    } cases[] = {
        {"4x4 classic, no type.ini", "rm_game_4", "", "[top]\none=11", 11},
        {"4x4 custom", "rm_game_4", "[type]\ntype=2\ntype1=2\ntype2=3\nplay=0\n", "[top]\none=11", 11},
        {"level 1", "rm_game_4", "[type]\nplay=1\n", "[play]\none=13", 13},
        {"level 2", "rm_game_4", "[type]\nplay=2\n", "two=14", 14},
        {"level 3", "rm_game_4", "[type]\nplay=3\n", "three=15", 15},
        {"level 4", "rm_game_4", "[type]\nplay=4\n", "four=16", 16},
        {"level 5", "rm_game_4", "[type]\nplay=5\n", "five=17", 17},
        {"3x3, whatever the level", "rm_game_3", "[type]\nplay=4\n", "3X3=12", 12},
        // A level outside the table has no slot: it starts from 0 and keeps
        // its best for the board alone.
        {"a level past the table", "rm_game_4", "[type]\nplay=" + std::to_string(levels().size() + 1) + "\n", "", 0},
        {"level 2.5", "rm_game_4", "[type]\nplay=2.5\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        // Both files must exist before the open, since the loaded best is checked before any
        // update has run.
        g.dir.write("type.ini", c.type_ini);
        g.dir.write("top.ini", kStored);
        g.open(c.screen);
        // The two boards have different panel types, so whichever exists is cast to the shared
        // base. With neither, the pointer is null and the assertion below stops the test.
        auto* panel = g.rt().first<draw>() ? static_cast<score_panel*>(g.rt().first<draw>())
                                           : static_cast<score_panel*>(g.rt().first<game3_draw>());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->best, c.loaded);
        EXPECT_EQ(panel->coins, 9);
        EXPECT_EQ(globals(g.rt()).score, 0);

        // 200 is above every stored best (17 at most), so it is a new best in each row.
        globals(g.rt()).score = 200;
        g.sim.step();
        EXPECT_EQ(panel->best, 200);
        const std::string line = c.stored_line;
        // Keeps the slot's line up to its equals sign and appends the new best: "two=14" becomes
        // "two=200". The whole file is compared, so a write to another slot or to the coins fails
        // too, and without a slot the file must stay as it was.
        const std::string expected =
            line.empty() ? kStored : replaced(kStored, line, line.substr(0, line.rfind('=') + 1) + "200");
        EXPECT_EQ(g.dir.read("top.ini"), expected);

        globals(g.rt()).score = 150;  // as after an undo: the best stays
        g.sim.step();
        EXPECT_EQ(panel->best, 200);
        EXPECT_EQ(g.dir.read("top.ini"), expected);
    }
}

// Text commands of the panel's draw with the given font.
std::vector<DrawText> texts(const FrameOutput& f, const std::string& font) {
    // Holds copies in draw order, so the result outlives the frame it came from. The limit on y
    // keeps out text in the board's area, whose slots start at 537.5.
    std::vector<DrawText> out;
    for (const auto& d : f.draws)
        if (auto* t = std::get_if<DrawText>(&d); t && t->font == font && t->y < 400) out.push_back(*t);
    return out;
}

// The text moves 15 units left for each digit after the first, up to six digits: 9999 gives 133 -
// 3 * 15 = 88, and 1000000 stays at 58 like 100000. Most rows sit on either side of a change in
// digit count.
TEST(ScorePanel, ScoreTextShiftsByItsDigits) {
    struct Case {
        double score;
        double x;
    } cases[] = {{0, 133}, {9, 133}, {10, 118}, {99, 118}, {100, 103}, {9999, 88},
                 {10000, 73}, {99999, 73}, {100000, 58}, {1000000, 58}};
    Game g;
    g.open(kBoard4Screen);
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        globals(g.rt()).score = c.score;
        const auto t = texts(g.sim.step(), "fnt_5");
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].x, c.x);
        EXPECT_EQ(t[0].text, value_text(c.score));
    }
}

// A real merge lifts the score to two digits; the undo brings it back to one
// and the text back to x = 133, while the stored best keeps the two digits.
TEST(ScorePanel, ShiftFollowsTheScoreDownAfterAnUndo) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        // The right swipe merges the two 2s into a 4, so the score goes from 8 to 12 and gains a
        // digit.
        open_board<Board4>(g, reverse, Board4::sparse(), 8);
        swipe<Board4>(g, 1);
        ASSERT_EQ(globals(g.rt()).score, 12);
        EXPECT_EQ(texts(g.sim.step(), "fnt_5").at(0).x, 118);
        EXPECT_TRUE(tap_undo(g));
        ASSERT_EQ(globals(g.rt()).score, 8);
        EXPECT_EQ(texts(g.sim.step(), "fnt_5").at(0).x, 133);
        EXPECT_EQ(g.dir.read("top.ini"), "[top]\none=12\n");
    }
}

TEST(ScorePanel, BestLineAndCoins) {
    struct Case {
        const char* name;
        const char* screen;
        const char* type_ini;
        double score;
        // Whether the "High:" line is drawn. A challenge level hides it at 0, but the 3x3 board
        // shows it even with a level set in type.ini.
        bool best_line;
    } cases[] = {
        {"classic at 0", "rm_game_4", "", 0, true},
        {"challenge at 0", "rm_game_4", "[type]\nplay=3\n", 0, false},
        {"challenge with points", "rm_game_4", "[type]\nplay=3\n", 4, true},
        {"3x3 at 0", "rm_game_3", "[type]\nplay=3\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.dir.write("type.ini", c.type_ini);
        // No best is stored here, so after the update the best equals the row's score, which is
        // why the expected number below is made from the score.
        g.dir.write("top.ini", "[gold]\none=-3\n");
        g.open(c.screen);
        globals(g.rt()).score = c.score;
        const FrameOutput& f = g.sim.step();
        const auto coins = texts(f, "fnt_2");
        ASSERT_EQ(coins.size(), 1u);
        EXPECT_EQ(coins[0], (DrawText{"0", "fnt_2", 420, 61, kTeal, 0.4})) << "a negative count shows as 0";
        const auto best = texts(f, "fnt_1");
        if (c.best_line) {
            const std::string top = value_text(c.score);
            EXPECT_EQ(best, (std::vector<DrawText>{{"High:", "fnt_1", 80, 330, kMidGrey, 0.2},
                                                   {top, "fnt_1", 270, 330, kMidGrey, 0.2}}));
        } else {
            EXPECT_TRUE(best.empty());
        }
    }
}

// The backdrop, the slots and the plates in their order, with positions,
// scales, tints and alphas; the panel draws first of all on its board.
TEST(ScorePanel, DrawsBackdropSlotsAndPlates) {
    for (const char* screen : {"rm_game_4", "rm_game_3"}) {
        SCOPED_TRACE(screen);
        // Compared as a string, because == on two character pointers would compare addresses.
        const bool big = std::string(screen) == "rm_game_4";
        Game g;
        g.open(screen);
        globals(g.rt()).score = 0;
        const FrameOutput& f = g.sim.step();
        std::vector<DrawCommand> want;
        // The x scale comes last so that it can default to 1; only the 3x3 slots pass it. A lone
        // 0.5 as the scale therefore halves the height and leaves the width.
        auto sprite = [&](const char* name, double x, double y, double ys, Colour c, double a, double xs = 1) {
            want.push_back(DrawSprite{name, 0, x, y, xs, ys, 0, c, a});
        };
        sprite("spr_bg1", 320, 740, 1, kWhite, 1);
        const int side = big ? 4 : 3;
        for (int n = 0; n < side; ++n)
            for (int i = 0; i < side; ++i) {
                // Slots go row by row, left to right. Both grids are centred on the backdrop at
                // (320, 740): four columns run from 117.5 to 522.5, three from 147.5 to 492.5.
                if (big) sprite("spr_bg2", 117.5 + 135 * i, 537.5 + 135 * n, 1, kWhite, 1);
                else sprite("spr_bg2", 147.5 + 172.5 * i, 567.5 + 172.5 * n, 1.3, kWhite, 1, 1.3);
            }
        // Each plate is a pair, a half-transparent sprite and then an opaque one slightly offset
        // from it. Swapping the two would fail the comparison, as order counts.
        sprite("spr_bg22", 435, -30, 1, kWhite, 0.5);
        sprite("spr_bg23", 430, -30, 1, kWhite, 1);
        sprite("spr_bg22", 150, 35, 0.5, kWhite, 0.5);
        sprite("spr_bg23", 145, 20, 0.5, kWhite, 1);
        sprite("spr_bg17", 150, 130, 0.5, kWhite, 0.5);
        sprite("spr_bg9", 140, 120, 0.5, kWhite, 1);
        sprite("spr_bg21", 145, 120, 1, kTeal, 0.4);
        want.push_back(DrawText{"0", "fnt_5", 133, 125, kTeal, 0.4});
        sprite("spr_bg18", 440, 85, 1, kWhite, 0.5);
        sprite("spr_bg10", 430, 75, 1, kWhite, 1);
        sprite("spr_bg20", 430, 75, 1, kTeal, 0.4);
        want.push_back(DrawText{"0", "fnt_2", 420, 61, kTeal, 0.4});
        want.push_back(DrawText{"High:", "fnt_1", 80, 330, kMidGrey, 0.2});
        want.push_back(DrawText{"0", "fnt_1", 270, 330, kMidGrey, 0.2});
        // The size is asserted first because the slice below would run past the end of a shorter
        // list. Draws after the panel's own are left out of the comparison.
        ASSERT_GE(f.draws.size(), want.size());
        EXPECT_EQ(std::vector<DrawCommand>(f.draws.begin(), f.draws.begin() + want.size()), want);
    }
}

}  // namespace
}  // namespace tf::test
