/*
 * Drives the menu's music button through a simulated game and checks the stored track, the sounds
 * of a frame, the marker sprite and "music.ini" against each other. The button takes its track
 * from that file when it is created, and a global flag that outlives the screen decides whether it
 * also starts the music. A tap counts only when the button has been released and nothing on screen
 * blocks it; it then picks a new track, stores it and restarts the loop. The last test leaves the
 * menu and returns, so that the file and the flag must carry the choice to a new button.
 */
#include <gtest/gtest.h>

#include "board/geometry.hpp"
#include "board4/slide.hpp"
#include "challenge/play.hpp"
#include "engine/rng.hpp"
#include "game/globals.hpp"
#include "tests/support/menu.hpp"
#include "music/music.hpp"
#include "ui/fade.hpp"
#include "menu/start.hpp"
#include "game/screens.hpp"

namespace tf {
namespace {

using test::button;
using test::kClick;
using test::Game;
using test::tap;

// The loop flag is part of the comparison: a track started without it would not match, while
// clicks and stop commands carry false.
const SoundCommand loop_of(std::string_view track) { return {SoundCommand::Kind::Play, std::string(track), true}; }

TEST(MusicButton, CreationReadsTheStoredTrackAndStartsItOnlyWhileSilent) {
    struct Case {
        const char* file;  // "music.ini", nullptr: none
        double sound;      // the global before the menu opens
        double stored;     // the button's sound
        const char* plays; // nullptr: nothing starts
        bool marker;
    } cases[] = {
        {nullptr, 0, 10, "snd_bg", true},
        {"[music]\nbgm=4\n", 0, 4, "snd_bg4", false},
        {"[music]\nbgm=4\n", 1, 4, nullptr, false},
        {"[music]\nbgm=8\n", 0, 8, "snd_bg", false},
        {"[music]\nbgm=10\n", 0, 10, "snd_bg", true},
    };
    // A stored 8 and a stored 10 both play "snd_bg", but the marker shows only for 10, which is
    // also the value without a file.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " sound " + std::to_string(int(c.sound)));
        Game g;
        if (c.file) g.dir.write("music.ini", c.file);
        // File and flag must be in place before the screen opens, because the button's track and
        // the flag are checked before the first step.
        globals(g.rt()).music_started = c.sound;
        g.rt().open_screen(kMenuScreen);
        const button_music* m = g.rt().first<button_music>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->x, 120);
        EXPECT_EQ(m->y, 1050);
        EXPECT_EQ(m->track, c.stored);
        EXPECT_EQ(m->previous_track, 0);
        EXPECT_EQ(globals(g.rt()).music_started, 1);
        const FrameOutput& f = g.sim.step();
        if (c.plays) EXPECT_EQ(f.sounds, std::vector<SoundCommand>{loop_of(c.plays)});
        else EXPECT_TRUE(f.sounds.empty());
        const DrawCommand marker{DrawSprite{"spr_game_music", 0, 420, 1050}};
        EXPECT_EQ(std::count(f.draws.begin(), f.draws.end(), marker), c.marker ? 1 : 0);
    }
}

// Over many seeds: the first tap never picks track 0, no tap repeats the one
// before it, each stores its choice and restarts the music on the new track.
TEST(MusicButton, EveryTapSwitchesToATrackOtherThanThePreviousTapsAndStoresIt) {
    bool first_draw_was_zero = false;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng probe;
        // A separate generator with the game's seed previews the first draw without advancing the
        // game's own.
        probe.seed(seed);
        if (probe.whole(0, kTrackCount - 1) == 0) first_draw_was_zero = true;

        Game g(seed);
        test::open_menu(g);
        button_music* m = g.rt().first<button_music>();
        // Matches the previous track of a new button, which is 0 although its track is 10.
        double previous = 0;
        for (int t = 0; t < 6; ++t) {
            SCOPED_TRACE("tap " + std::to_string(t));
            const FrameOutput& f = tap(g, m);
            ASSERT_GE(m->track, 0);
            ASSERT_LE(m->track, 6);
            ASSERT_NE(m->track, previous);
            ASSERT_EQ(m->previous_track, m->track);
            previous = m->track;
            // The comparison covers order as well: the click, a stop for every track whichever was
            // playing, then the new loop. A start placed before the stops would be silenced by
            // them.
            std::vector<SoundCommand> want{kClick};
            for (int k = 0; k < kTrackCount; ++k)
                want.push_back({SoundCommand::Kind::Stop, std::string(track_name(k)), false});
            want.push_back(loop_of(track_name(m->track)));
            ASSERT_EQ(f.sounds, want);
            ASSERT_EQ(g.dir.read("music.ini"), "[music]\nbgm=" + std::to_string(int(m->track)) + "\n");
            ASSERT_EQ(m->pressed, 1);
            // With the tap on update 0, these 14 updates make the next tap the 15th, which is
            // refused but ends with the button released. The next round's tap falls on the 16th
            // and is taken.
            g.sim.run(14);
            // The 15th update after the tap still sees it pressed.
            ASSERT_TRUE(tap(g, m).sounds.empty());
            ASSERT_EQ(m->pressed, 0);
        }
        EXPECT_FALSE(test::drew(g.sim.step(), "spr_game_music"));
    }
    // The seeds include one whose first draw is 0, so a missing redraw shows.
    EXPECT_TRUE(first_draw_was_zero);
}

// The music button has a tap test of its own: a fade to the menu does not
// block it, a slide animation or a challenge controller does.
TEST(MusicButton, TapIsRefusedOnlyWhileASlideOrAChallengeControllerExists) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing; each runs after
        // the menu is open and before the tap.
        void (*add)(Game&);
        bool taken;
    } cases[] = {
        {"nothing else", [](Game&) {}, true},
        {"a fade to the menu", [](Game& g) { g.rt().create<game4_room>(320, 640, Layer::Fades); }, true},
        {"a slide animation",
         [](Game& g) { g.rt().create<image_square>(320, 600, Layer::Slides, kBoard4, nullptr); }, false},
        {"a challenge controller",
         [](Game& g) {
             g.dir.write("type.ini", "[type]\nplay=1\n");
             // Checks that the controller outlived its own creation, as otherwise nothing would be
             // there to refuse the tap. A failure here leaves only the lambda, so the case still
             // runs on.
             ASSERT_TRUE(g.rt().create<control_play>(510, 930, Layer::Overlays)->alive());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        test::open_menu(g);
        c.add(g);
        button_music* m = g.rt().first<button_music>();
        const FrameOutput& f = tap(g, m);
        EXPECT_EQ(test::count_sound(f, kClick), c.taken ? 1 : 0);
        EXPECT_EQ(m->pressed, c.taken ? 1 : 0);
        // A taken tap leaves both fields equal; a refused one leaves the track at 10, the value
        // for a missing file.
        EXPECT_EQ(m->track, c.taken ? m->previous_track : 10);
        EXPECT_EQ(g.dir.read("music.ini").empty(), !c.taken);
    }
}

TEST(MusicButton, ABoardAndBackNeitherRestartsNorChangesTheTrack) {
    Game g;
    test::open_menu(g);
    tap(g, g.rt().first<button_music>());
    // Kept as a number, since the button slides out with the main panel and is gone before the
    // board opens. It cannot be 0, as a first tap never picks that track.
    const double chosen = g.rt().first<button_music>()->track;
    g.sim.run(16);
    test::open_panel(g, 0);
    tap(g, button(g, 12));
    std::vector<SoundCommand> heard;
    // Collects stops as well as starts, so a restart on the same track would be noticed too; only
    // the click is left out.
    auto listen = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            for (const SoundCommand& s : g.sim.step().sounds)
                if (s.name != "snd_skr1") heard.push_back(s);
    };
    // A fade opens its screen on its 47th update, so the screen has just changed when this
    // returns.
    listen(47);
    ASSERT_EQ(g.rt().screen(), "rm_game_4");
    listen(5);
    g.rt().create<game4_room>(320, 600, Layer::Fades);  // as the board's home button does
    listen(47);
    ASSERT_EQ(g.rt().screen(), "rm_game");
    listen(5);
    EXPECT_TRUE(heard.empty());
    const button_music* m = g.rt().first<button_music>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->track, chosen);
    // The 0 shows that this is a new button: the one tapped earlier held the chosen track here.
    EXPECT_EQ(m->previous_track, 0);
    EXPECT_EQ(globals(g.rt()).music_started, 1);
}

}  // namespace
}  // namespace tf
