// Play by keys alone: the focus over every screen's targets, Enter and Space
// as taps through the ordinary input path, Escape as the way back, Backspace
// as undo, and the arrows swiping on a board and moving the focus elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "board4/slide.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/trace.hpp"
#include "score/game_over.hpp"
#include "score/undo.hpp"
#include "store/game_files.hpp"
#include "tests/support/menu.hpp"

namespace tf::test {
namespace {

using common::NavKey;

// A key seen in the next frame, and the frame after it (where a tap's release lands).
void key(Game& g, NavKey k) {
    g.sim.nav(k);
    g.sim.run(2);
}

std::string focused(Game& g) {
    const auto& f = g.sim.focus().focused();
    return f ? f->name : "(none)";
}

std::vector<std::string> target_names(Game& g) {
    std::vector<std::string> out;
    for (const auto& t : common::focus_targets(g.rt())) out.push_back(t.name);
    return out;
}

// Tabs until `name` has the focus; fails the test if a whole round of Tabs
// never reaches it.
void tab_to(Game& g, const std::string& name) {
    const std::size_t round = target_names(g).size() + 1;
    for (std::size_t i = 0; i < round; ++i) {
        if (focused(g) == name) return;
        key(g, NavKey::Next);
    }
    ADD_FAILURE() << "Tab never reached '" << name << "'; on the screen: " << ::testing::PrintToString(target_names(g));
}

std::vector<double> cells4(Game& g) {
    std::vector<double> v;
    for (auto* c : g.rt().find<board4_traits::cell>()) v.push_back(c->occupied * 100000 + c->value);
    return v;
}

void settle(Game& g) {
    for (int i = 0; i < 60 && g.rt().exists<board4_traits::slide>(); ++i) g.sim.step();
    g.sim.run(3);
}

// Every screen's targets, by name, in reading order: top to bottom, then
// left to right.
TEST(Keyboard, EachScreenNamesItsTargetsInReadingOrder) {
    Game g;
    open_menu(g);
    EXPECT_EQ(target_names(g), (std::vector<std::string>{"Classic", "Custom game", "Challenges", "Change the music"}));
    open_panel(g, 0);
    EXPECT_EQ(target_names(g), (std::vector<std::string>{"3 by 3", "4 by 4", "Back"}));

    Game c;
    open_menu(c);
    open_panel(c, 1);
    c.sim.run(12);  // the arrows fade in once the value buttons rest
    EXPECT_EQ(target_names(c),
              (std::vector<std::string>{"Smaller board", "Board size: 4 by 4", "Larger board", "Fewer blocked cells",
                                        "Blocked cells: 0", "More blocked cells", "Fewer extra tiles", "Extra tiles: 0",
                                        "More extra tiles", "Back", "Start the custom game"}));

    Game p;
    open_menu(p);
    open_panel(p, 2);
    EXPECT_EQ(target_names(p), (std::vector<std::string>{"Ice", "Wind", "Portals", "Same-value merge", "Fire",
                                                         "Random level", "Back"}));

    for (const char* screen : {kBoard4Screen, kBoard3Screen}) {
        Game b;
        b.open(screen);
        b.sim.step();
        EXPECT_EQ(target_names(b), (std::vector<std::string>{"Home", "Undo"})) << screen;
    }
}

// Tab and Shift+Tab go round the targets; the first Tab takes the first and
// the first Shift+Tab the last; on a screen without a board the arrows move
// the focus as well.
TEST(Keyboard, TabShiftTabAndArrowsMoveTheFocusRound) {
    Game g;
    open_menu(g);
    EXPECT_FALSE(g.sim.focus().shown());
    key(g, NavKey::Previous);
    EXPECT_EQ(focused(g), "Change the music");
    key(g, NavKey::Next);
    EXPECT_EQ(focused(g), "Classic");
    const char* round[] = {"Custom game", "Challenges", "Change the music", "Classic"};
    for (const char* name : round) {
        key(g, NavKey::Next);
        EXPECT_EQ(focused(g), name);
    }
    key(g, NavKey::Down);
    EXPECT_EQ(focused(g), "Custom game");
    key(g, NavKey::Right);
    EXPECT_EQ(focused(g), "Challenges");
    key(g, NavKey::Up);
    key(g, NavKey::Left);
    EXPECT_EQ(focused(g), "Classic");
    EXPECT_TRUE(g.sim.focus().shown());
    EXPECT_FALSE(g.rt().find<game_button>().empty());
    for (game_button* b : g.rt().find<game_button>()) EXPECT_EQ(b->pressed, 0) << "a focus move tapped";
}

// From the menu to a board and back, by keys alone: Tab and Enter open
// Classic's size panel and then the board, the arrows play it, Backspace
// takes the move back and Escape goes home. Space is Enter's twin.
TEST(Keyboard, MenuToEachBoardAndHomeByKeys) {
    struct Case {
        const char* size;
        const char* screen;
        NavKey activate;
        double type;
    } cases[] = {{"4 by 4", kBoard4Screen, NavKey::Activate, kBoard4x4}, {"3 by 3", kBoard3Screen, NavKey::Activate, kBoard3x3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Game g(5);
        open_menu(g);
        tab_to(g, "Classic");
        key(g, c.activate);
        EXPECT_EQ(focused(g), "(none)") << "the focused button left with its panel";
        g.sim.run(34);
        tab_to(g, c.size);
        key(g, c.activate);
        g.sim.run(50);
        ASSERT_EQ(g.rt().screen(), c.screen);
        EXPECT_NE(g.dir.read("type.ini").find("type=" + std::to_string(static_cast<int>(c.type))), std::string::npos)
            << g.dir.read("type.ini");

        // Arrows swipe until one changes the board; Backspace restores it.
        auto board = [&] {
            std::vector<double> v;
            if (c.screen == std::string(kBoard4Screen)) return cells4(g);
            for (auto* cell : g.rt().find<board3_traits::cell>()) v.push_back(cell->occupied * 100000 + cell->value);
            return v;
        };
        g.sim.run(5);
        bool changed = false;
        std::vector<double> before;
        for (NavKey k : {NavKey::Left, NavKey::Up, NavKey::Right, NavKey::Down, NavKey::Left, NavKey::Up}) {
            before = board();
            key(g, k);
            for (int i = 0; i < 30; ++i) g.sim.step();
            if (board() != before) {
                changed = true;
                break;
            }
        }
        ASSERT_TRUE(changed) << "no arrow moved a tile";
        key(g, NavKey::Undo);
        g.sim.run(2);
        EXPECT_EQ(board(), before) << "Backspace did not take the move back";

        key(g, NavKey::Back);
        g.sim.run(60);
        EXPECT_EQ(g.rt().screen(), kMenuScreen);
    }
}

// A key's tap is a tap: the undo button refuses it while tiles slide, as it
// refuses a finger, and an undo on a challenge board does nothing.
TEST(Keyboard, AKeysTapKeepsTheRulesOfATap) {
    Game g(3);
    g.open(kBoard4Screen);
    g.sim.run(3);
    // Swipe until a slide runs, then Backspace while it does.
    bool tried = false;
    for (NavKey k : {NavKey::Left, NavKey::Right, NavKey::Up, NavKey::Down}) {
        g.sim.nav(k);
        for (int i = 0; i < 4 && !g.rt().exists<board4_traits::slide>(); ++i) g.sim.step();
        if (g.rt().exists<board4_traits::slide>()) {
            tried = true;
            const FrameOutput f = (g.sim.nav(NavKey::Undo), g.sim.step());
            ASSERT_TRUE(g.rt().exists<board4_traits::slide>());
            EXPECT_EQ(count_sound(f, kClick), 0);
            EXPECT_EQ(g.rt().first<button_last>()->pressed, 0) << "an undo tap was taken during a slide";
            break;
        }
        settle(g);
    }
    EXPECT_TRUE(tried);

    Game c(4);
    c.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=1\n");
    c.open(kBoard4Screen);
    c.sim.run(3);
    ASSERT_TRUE(c.rt().exists<control_play>());
    key(c, NavKey::Left);
    settle(c);
    const std::vector<double> after = cells4(c);
    key(c, NavKey::Undo);
    EXPECT_EQ(cells4(c), after);
    EXPECT_EQ(c.rt().first<button_last>()->pressed, 0);
}

// Every panel of the menu by keys: the custom panel's arrows and "GO!",
// every challenge level, the music button, and Escape from each panel.
TEST(Keyboard, EveryPanelLevelAndTheMusicButtonByKeys) {
    {
        Game g(6);
        open_menu(g);
        tab_to(g, "Custom game");
        key(g, NavKey::Activate);
        g.sim.run(45);
        tab_to(g, "More blocked cells");
        key(g, NavKey::Activate);
        g.sim.run(16);
        key(g, NavKey::Activate);
        g.sim.run(16);
        EXPECT_EQ(globals(g.rt()).custom_walls, 2);
        tab_to(g, "More extra tiles");
        key(g, NavKey::Activate);
        g.sim.run(16);
        EXPECT_EQ(globals(g.rt()).custom_extra_tiles, 1);
        EXPECT_NE(std::find(target_names(g).begin(), target_names(g).end(), "Blocked cells: 2"), target_names(g).end());
        tab_to(g, "Start the custom game");
        key(g, NavKey::Activate);
        g.sim.run(20);
        ASSERT_EQ(g.rt().screen(), kBoard4Screen);
        EXPECT_NE(g.dir.read("type.ini").find("type1=2"), std::string::npos);
    }
    // Escape on each panel is its back button.
    for (double panel : {0, 1, 2}) {
        SCOPED_TRACE(panel);
        Game g(7);
        open_menu(g);
        open_panel(g, panel);
        key(g, NavKey::Back);
        EXPECT_EQ(g.rt().first<game_button3>()->pressed, 1);
        g.sim.run(70);
        EXPECT_EQ(g.rt().screen(), kMenuScreen);
        EXPECT_NE(button(g, 0), nullptr);
    }
    // Every level, by its name.
    const char* levels[] = {"Ice", "Portals", "Fire", "Wind", "Same-value merge", "Random level"};
    for (int code = 0; code < 6; ++code) {
        SCOPED_TRACE(levels[code]);
        Game g(static_cast<std::uint64_t>(20 + code));
        open_menu(g);
        tab_to(g, "Challenges");
        key(g, NavKey::Activate);
        g.sim.run(40);
        double want = code + 1;
        for (game_button4* b : g.rt().find<game_button4>())
            if (b->code == 5 && code == 5) want = b->random_level;
        tab_to(g, levels[code]);
        key(g, NavKey::Activate);
        g.sim.run(50);
        ASSERT_EQ(g.rt().screen(), kBoard4Screen);
        EXPECT_EQ(globals(g.rt()).challenge_level, want);
        EXPECT_TRUE(g.rt().exists<control_play>());
    }
    // The music button: Enter switches the track and stores it.
    {
        Game g(8);
        open_menu(g);
        tab_to(g, "Change the music");
        g.sim.nav(NavKey::Activate);
        const FrameOutput f = g.sim.step();
        EXPECT_EQ(count_sound(f, kClick), 1);
        EXPECT_NE(g.rt().first<button_music>()->track, kNoTrackChosen);
        EXPECT_NE(g.dir.read("music.ini").find("bgm="), std::string::npos);
    }
}

// Escape and Backspace on the game-over panel: undo closes it, as its tap does.
TEST(Keyboard, BackspaceClosesTheGameOverPanel) {
    Game g(9);
    g.open(kBoard4Screen);
    g.sim.run(2);
    // Fill the board with no move left but one: the 8, 8 pair of row 0.
    const double full[] = {8, 8, 64, 32, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 2, 4, 2, 4};
    auto cells = g.rt().find<board4_traits::cell>();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i]->occupied = 1;
        cells[i]->value = full[i];
    }
    g.sim.run(2);
    key(g, NavKey::Right);
    settle(g);
    ASSERT_TRUE(g.rt().exists<game4_ui>());
    key(g, NavKey::Undo);
    EXPECT_FALSE(g.rt().exists<game4_ui>());
}

// The trace names the focus only once a key has shown it.
TEST(Keyboard, TheTraceNamesTheFocusOnceShown) {
    Game g;
    open_menu(g);
    TraceWriter w;
    EXPECT_EQ(std::string(w.frame(g.rt(), false, &g.sim.focus())).find("\"focus\""), std::string::npos);
    key(g, NavKey::Back);  // no back button on the main panel: nothing shown
    EXPECT_EQ(std::string(w.frame(g.rt(), false, &g.sim.focus())).find("\"focus\""), std::string::npos);
    key(g, NavKey::Next);
    EXPECT_NE(std::string(w.frame(g.rt(), false, &g.sim.focus())).find("\"focus\": \"Classic\""), std::string::npos);
    key(g, NavKey::Activate);
    EXPECT_NE(std::string(w.frame(g.rt(), false, &g.sim.focus())).find("\"focus\": null"), std::string::npos);
}

}  // namespace
}  // namespace tf::test
