#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "challenge/levels.hpp"
#include "board4/control.hpp"
#include "app/screens.hpp"
#include "game/globals.hpp"
#include "store/settings.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"
#include "tests/support/menu.hpp"
#include "game/screens.hpp"

namespace tf {
namespace {

using test::button;
using test::codes;
using test::kClick;
using test::Game;
using test::tap;

const char* order_name(bool reverse) { return reverse ? "reverse update order" : "creation update order"; }

// The simulator's trace, a line per frame.
struct Trace {
    int status = -1;
    std::vector<std::string> lines;
};

Trace simulate(const std::string& args) {
    Trace t;
    FILE* p = ::popen((std::string(TWOFOLD_SIM_PATH) + " " + args).c_str(), "r");
    if (!p) return t;
    std::string line;
    for (int ch; (ch = std::fgetc(p)) != EOF;) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        t.lines.push_back(line);
        line.clear();
    }
    const int st = ::pclose(p);
    t.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return t;
}

bool says(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// A first run with no settings files: start screen, menu, size panel, "4*4",
// the fade, the board; the next launch opens that board at once.
TEST(MenuFlow, FirstRunChoosesTheBoardAndTheNextLaunchOpensIt) {
    test::TempDir settings, files;
    files.write("run.txt",
                "100 press 320 400\n101 release 320 400\n"    // main button 0: the size panel
                "140 press 320 700\n141 release 320 700\n");  // "4*4"
    const std::string common = " --settings " + settings.path().string() + " --trace";
    const Trace first = simulate("--frames 187 --input " + (files.path() / "run.txt").string() + common);
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.lines.size(), 187u);
    for (int frame = 1; frame <= 187; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string& line = first.lines[frame - 1];
        const char* screen = frame < 61 ? "rm_start" : frame < 187 ? "rm_game" : "rm_game_4";
        ASSERT_TRUE(says(line, std::string("\"screen\": \"") + screen + "\"")) << line;
        const bool click = says(line, "{\"play\": \"snd_skr1\", \"loop\": false}");
        ASSERT_EQ(click, frame == 100 || frame == 140) << line;
        ASSERT_EQ(says(line, "\"kind\": \"game_room4\""), frame >= 140 && frame < 187) << line;
    }
    EXPECT_TRUE(says(first.lines[99], "{\"kind\": \"game_button\", \"x\": 800, \"y\": 700, \"x1\": 0, \"x2\": 12"));
    EXPECT_TRUE(says(first.lines[186], "{\"kind\": \"control\""));
    EXPECT_EQ(settings.read("type.ini"), "[type]\ntype=2\ntype1=0\ntype2=0\nplay=0\n");

    const Trace next = simulate("--frames 61" + common);
    ASSERT_EQ(next.status, 0);
    ASSERT_EQ(next.lines.size(), 61u);
    EXPECT_TRUE(says(next.lines[59], "\"screen\": \"rm_start\""));
    EXPECT_TRUE(says(next.lines[60], "\"screen\": \"rm_game_4\""));
}

TEST(MenuSizePanel, BoardButtonsWriteTheirKeysAndFadeToTheirBoard) {
    const char* custom = "[type]\ntype=0\ntype1=3\ntype2=4\nplay=5\n";
    struct Case {
        double code;
        const char* board;
        const char* before;  // nullptr: no file
        const char* written;
    } cases[] = {
        // "3*3" leaves the custom options of the last custom game alone.
        {11, "rm_game_3", custom, "[type]\ntype=1\ntype1=3\ntype2=4\nplay=0\n"},
        {11, "rm_game_3", nullptr, "[type]\ntype=1\nplay=0\n"},
        {12, "rm_game_4", custom, "[type]\ntype=2\ntype1=0\ntype2=0\nplay=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + (c.before ? ", over a custom game" : ", no file"));
        Game g;
        if (c.before) g.dir.write("type.ini", c.before);
        test::open_menu(g);
        test::open_panel(g, 0);
        const FrameOutput& f = tap(g, button(g, c.code));
        EXPECT_EQ(test::count_sound(f, kClick), 1);
        EXPECT_EQ(button(g, c.code)->pressed, 1);
        EXPECT_EQ(g.dir.read("type.ini"), c.written);
        const fade* cover = c.code == 11 ? static_cast<fade*>(g.rt().first<game_room3>())
                                         : static_cast<fade*>(g.rt().first<game_room4>());
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->x, 320);
        EXPECT_EQ(cover->y, 600);
        EXPECT_EQ(cover->layer(), Layer::Fades);
        g.sim.run(46);
        EXPECT_EQ(g.rt().screen(), "rm_game");
        g.sim.step();
        EXPECT_EQ(g.rt().screen(), c.board);
    }
}

TEST(MenuSizePanel, ButtonShowsPressedFor15UpdatesAndTakesTapsAgainFromThe16th) {
    Game g;
    test::open_menu(g);
    test::open_panel(g, 0);
    game_button* four = button(g, 12);
    tap(g, four);
    for (int after = 1; after <= 14; ++after) {
        g.sim.step();
        ASSERT_EQ(four->pressed, 1) << after;
    }
    // The 15th update after the tap still sees the button pressed, then releases it.
    const FrameOutput& refused = tap(g, four);
    EXPECT_EQ(test::count_sound(refused, kClick), 0);
    EXPECT_EQ(four->pressed, 0);
    EXPECT_EQ(g.rt().find<game_room4>().size(), 1u);

    g.dir.write("type.ini", "");
    const FrameOutput& again = tap(g, four);
    EXPECT_EQ(test::count_sound(again, kClick), 1);
    EXPECT_EQ(g.rt().find<game_room4>().size(), 2u);
    EXPECT_EQ(g.dir.read("type.ini"), "[type]\ntype=2\ntype1=0\ntype2=0\nplay=0\n");
}

// The back button's fade blocks every menu tap; a fade to a board blocks none,
// and the fade created first opens its screen.
TEST(MenuFades, TapsAreRefusedDuringAFadeToTheMenuAndTakenDuringAFadeToABoard) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.rt().set_reverse_updates(reverse);
        test::open_menu(g);
        test::open_panel(g, 0);
        tap(g, g.rt().first<game_button3>());  // the back button: fades from its 15th update on
        tap(g, button(g, 12));                  // 1 update after: still taken
        ASSERT_TRUE(g.rt().exists<game_room4>());
        g.sim.run(8);
        const FrameOutput& three = tap(g, button(g, 11));  // 10 after: taken during the fade to a board
        EXPECT_EQ(test::count_sound(three, kClick), 1);
        ASSERT_TRUE(g.rt().exists<game_room3>());
        const std::string written = "[type]\ntype=1\ntype1=0\ntype2=0\nplay=0\n";
        EXPECT_EQ(g.dir.read("type.ini"), written);
        g.sim.run(5);
        ASSERT_TRUE(g.rt().exists<game4_room>());
        g.sim.run(4);
        ASSERT_EQ(button(g, 12)->pressed, 0);  // its own cooldown is over
        const FrameOutput& refused = tap(g, button(g, 12));  // 20 after: the fade to the menu runs
        EXPECT_EQ(test::count_sound(refused, kClick), 0);
        EXPECT_EQ(button(g, 12)->pressed, 0);
        EXPECT_EQ(g.rt().find<game_room4>().size(), 1u);
        EXPECT_EQ(g.dir.read("type.ini"), written);
        // The first fade, to the 4x4 board, opens it on the 48th update after
        // the back tap, before the menu would return, with "type.ini" as the
        // last tap left it.
        g.sim.run(27);
        EXPECT_EQ(g.rt().screen(), "rm_game");
        g.sim.step();
        EXPECT_EQ(g.rt().screen(), "rm_game_4");
        EXPECT_EQ(g.dir.read("type.ini"), written);
    }
}

TEST(MenuBackButton, StaysPressedFadesOnEveryUpdateAfterItsCooldownAndReopensTheMenu) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.rt().set_reverse_updates(reverse);
        test::open_menu(g);
        test::open_panel(g, 1);
        game_button3* back = g.rt().first<game_button3>();
        ASSERT_EQ(back->x, 120);
        globals(g.rt()).custom_walls = 3;
        globals(g.rt()).custom_extra_tiles = 4;
        globals(g.rt()).music_started = 0;  // to see the back button's write
        tap(g, back);
        for (int after = 1; after <= 14; ++after) {
            g.sim.step();
            ASSERT_FALSE(g.rt().exists<game4_room>()) << after;
        }
        EXPECT_EQ(globals(g.rt()).music_started, 0);
        for (int after = 15; after <= 61; ++after) {
            g.sim.step();
            SCOPED_TRACE("update " + std::to_string(after) + " after the tap");
            ASSERT_TRUE(back->alive());
            ASSERT_EQ(back->pressed, 1);
            ASSERT_EQ(g.rt().find<game4_room>().size(), static_cast<std::size_t>(after - 14));
            ASSERT_EQ(globals(g.rt()).music_started, 1);
        }
        const game4_room* cover = g.rt().first<game4_room>();
        EXPECT_EQ(cover->x, 320);
        EXPECT_EQ(cover->y, 640);
        EXPECT_EQ(cover->layer(), Layer::Fades);
        g.sim.step();  // the first fade's 47th update: the menu afresh
        EXPECT_FALSE(g.rt().exists<game_button3>());
        EXPECT_FALSE(g.rt().exists<game4_room>());
        EXPECT_EQ(codes(g), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(button(g, 0)->x, 800);
        EXPECT_EQ(globals(g.rt()).custom_size, 1);
        EXPECT_EQ(globals(g.rt()).custom_walls, 0);
        EXPECT_EQ(globals(g.rt()).custom_extra_tiles, 0);
    }
}

// The main buttons rest on their 32nd update, slide out over 28 and take the
// music button along (gone on its 22nd update of sliding); the size panel's
// buttons rest on their 32nd update and the back button on its 34th.
TEST(MenuPanels, MainPanelSlidesOutAndTheSizePanelSlidesIn) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.rt().set_reverse_updates(reverse);
        g.open(kMenuScreen);
        g.sim.run(31);
        EXPECT_EQ(button(g, 0)->x, 335);
        g.sim.step();
        for (double code : {0, 1, 2}) EXPECT_EQ(button(g, code)->x, 320);
        EXPECT_EQ(button(g, 2)->y, 920);

        tap(g, button(g, 0));
        ASSERT_TRUE(g.rt().exists<button_music>());
        int music_gone = 0, main_gone = 0;
        double music_x = g.rt().first<button_music>()->x;
        for (int after = 1; after <= 34; ++after) {
            // On the update that removes the tapped main button a press on its
            // last place finds nothing to tap.
            const FrameOutput& f = after == 28 ? tap(g, 20, 400) : g.sim.step();
            if (after == 28) {
                EXPECT_EQ(test::count_sound(f, kClick), 0);
            }
            if (const button_music* m = g.rt().first<button_music>()) {
                EXPECT_LE(music_x - m->x, 10);
                music_x = m->x;
            } else if (!music_gone) {
                EXPECT_EQ(music_x, -90);
                music_gone = after;
            }
            if (!main_gone && !button(g, 0)) main_gone = after;
            game_button* three = button(g, 11);
            ASSERT_NE(three, nullptr);
            EXPECT_EQ(three->x, after >= 32 ? 320 : 800 - 15 * after);
        }
        // The order to slide reaches the music button through the main
        // buttons: one update later per hand-off in the reverse order.
        EXPECT_EQ(music_gone, reverse ? 23 : 21);
        EXPECT_EQ(main_gone, 28);
        EXPECT_EQ(codes(g), (std::vector<double>{11, 12}));
        EXPECT_EQ(button(g, 12)->y, 700);
        EXPECT_EQ(g.rt().first<game_button3>()->x, 120);
        EXPECT_EQ(g.rt().first<game_button3>()->y, 1000);
    }
}

TEST(MenuPanels, SlidingButtonsTakeTapsAndASecondMainButtonOpensItsPanelToo) {
    Game g;
    g.open(kMenuScreen);
    g.sim.run(5);
    tap(g, button(g, 0));  // still sliding in
    ASSERT_EQ(codes(g), (std::vector<double>{0, 1, 2, 11, 12}));
    game_button* custom = button(g, 1);
    ASSERT_EQ(custom->leaving, 1);
    g.sim.run(3);
    tap(g, custom->x - 120, 660);  // sliding out, still there (clear of "4*4" below it)
    g.sim.run(60);
    // Every game_button present at the second tap slid out; the first panel's
    // back button stays where it came to rest.
    EXPECT_EQ(codes(g), (std::vector<double>{21, 22, 23}));
    EXPECT_EQ(g.rt().find<game_button3>().size(), 2u);
    EXPECT_EQ(g.rt().find<game_button1>().size(), 6u);
    EXPECT_TRUE(g.rt().exists<game_button2>());
}

// A tap is judged where the pointer went down, whatever it did after in the
// same frame.
TEST(MenuTapTest, CountsWhereThePressWentDown) {
    struct Case {
        const char* name;
        double press_x, release_x;
        bool taken;
    } cases[] = {{"press on, release off", 320, 600, true}, {"press off, release on", 600, 320, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        test::open_menu(g);
        g.sim.press(c.press_x, 400);
        g.sim.release(c.release_x, 400);
        const FrameOutput& f = g.sim.step();
        EXPECT_EQ(test::count_sound(f, kClick), c.taken ? 1 : 0);
        EXPECT_EQ(button(g, 0)->pressed, c.taken ? 1 : 0);
    }
}

TEST(MenuTitle, ShowsWhileTheOldestButtonStandsAtOrRightOfTheMiddle) {
    struct Case {
        double code;
        bool after_slide;  // title once the main buttons are gone
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE("code " + std::to_string(int(c.code)) + ", " + order_name(reverse));
            Game g;
            g.rt().set_reverse_updates(reverse);
            g.open(kMenuScreen);
            for (int i = 0; i < 32; ++i) ASSERT_TRUE(test::drew(g.sim.step(), "spr_game_ui15")) << i;
            tap(g, button(g, c.code));  // shown or not by the update order
            for (int after = 1; after <= 40; ++after) {
                const bool shown = after >= 28 && c.after_slide;
                ASSERT_EQ(test::drew(g.sim.step(), "spr_game_ui15"), shown) << after;
            }
            if (c.code == 2) {  // the challenge panel: a button per level, the random one and the back button
                EXPECT_TRUE(codes(g).empty());
                EXPECT_EQ(g.rt().find<game_button3>().size(), 1u);
                EXPECT_EQ(g.rt().find<game_button4>().size(), levels().size() + 1);
            }
        }
    }
}

TEST(MenuDrawing, MainPanelDrawsTitleCaptionsAndTheMusicButton) {
    Game g;
    test::open_menu(g);
    const FrameOutput& f = tap(g, g.rt().first<button_music>());
    auto has = [&](const DrawSprite& want) {
        return std::find(f.draws.begin(), f.draws.end(), DrawCommand{want}) != f.draws.end();
    };
    EXPECT_TRUE(has({"spr_game_ui15", 0, 320, 200}));
    const char* captions[] = {"spr_game_ui10", "spr_game_ui11", "spr_game_ui12"};
    for (int code = 0; code < 3; ++code) {
        SCOPED_TRACE(captions[code]);
        const double y = 400 + 260 * code;
        EXPECT_TRUE(has({"spr_game_ui2", 0, 330, y + 10}));
        EXPECT_TRUE(has({"spr_game_ui1", 0, 320, y}));
        EXPECT_TRUE(has({captions[code], 0, 320, y}));
    }
    // The music button, pressed on its tap's update; the marker went with the choice.
    EXPECT_TRUE(has({"spr_game_ui5", 0, 130, 1060}));
    EXPECT_TRUE(has({"spr_game_ui4", 1, 120, 1050}));
    EXPECT_TRUE(has({"spr_game_ui17", 0, 120, 1050}));
    EXPECT_FALSE(test::drew(f, "spr_game_music"));
}

TEST(MenuDrawing, ButtonsDrawShadowFaceAndCaption) {
    Game g;
    test::open_menu(g);
    test::open_panel(g, 1);
    globals(g.rt()).custom_walls = 3;
    tap(g, button(g, 22));
    const FrameOutput& f = g.sim.step();
    auto has = [&](const DrawCommand& want) {
        return std::find(f.draws.begin(), f.draws.end(), want) != f.draws.end();
    };
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui2", 0, 330, 610}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui1", 1, 320, 600}));  // pressed face
    EXPECT_TRUE(has(DrawText{"3", "fnt", 315, 580}));
    EXPECT_TRUE(has(DrawText{"4*4", "fnt", 290, 380}));
    EXPECT_TRUE(has(DrawText{"GO!", "fnt_4", 485, 975}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui8", 0, 530, 1010}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui7", 0, 520, 1000}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui8", 0, 130, 1010}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui7", 0, 120, 1000}));
    EXPECT_TRUE(has(DrawSprite{"spr_game_ui13", 0, 120, 1000}));
}

}  // namespace
}  // namespace tf
