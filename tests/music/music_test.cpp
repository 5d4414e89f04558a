/*
 * Checks that the stored bgm number picks the track and that a second call adds no sound, with
 * music_started as the flag for both.
 */
#include <gtest/gtest.h>

#include "game/globals.hpp"
#include "music/music.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

TEST(MusicStart, PlaysTheStoredTrackOnceAndOnlyWhileSilent) {
    struct Case {
        const char* file;  // music.ini text, nullptr: no file
        const char* track;
    } cases[] = {
        {nullptr, "snd_bg"},          {"[music]\nbgm=0\n", "snd_bg"},  {"[music]\nbgm=3\n", "snd_bg3"},
        {"[music]\nbgm=6\n", "snd_bg6"}, {"[music]\nbgm=7\n", "snd_bg"}, {"[music]\nbgm=2.5\n", "snd_bg"},
        {"[music]\nbgm=-1\n", "snd_bg"}, {"[music]\nbgm=zz\n", "snd_bg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        test::Game g;
        if (c.file) g.dir.write("music.ini", c.file);
        globals(g.rt()).music_started = 0;
        start_music_if_silent(g.rt());
        start_music_if_silent(g.rt());  // already playing: nothing more
        const FrameOutput& f = g.sim.step();
        // Both calls precede the single step, so a second Play would show up in this same frame.
        ASSERT_EQ(f.sounds.size(), 1u);
        EXPECT_EQ(f.sounds[0], (SoundCommand{SoundCommand::Kind::Play, c.track, true}));
        EXPECT_EQ(globals(g.rt()).music_started, 1);
    }
}

}  // namespace
}  // namespace tf
