#include "platform/sdl/audio.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace tf::sdl {
namespace {

namespace fs = std::filesystem;

// Real OGG files on SDL's dummy audio device, which plays in real time.
class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
        std::string t = (fs::temp_directory_path() / "twofold-audio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
        for (const char* name : {"snd_skr", "snd_bg", "snd_bg1"}) {
            const std::string cmd = "sox -n -r 22050 -c 1 '" + (dir / name).string() + ".ogg' synth 3 sine 440";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(audio.open(dir));
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    fs::path dir;
    Audio audio;
};

TEST_F(AudioTest, StoppingATrackStopsOnlyThatSound) {
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true},
               {SoundCommand::Kind::Play, "snd_bg1", true},
               {SoundCommand::Kind::Play, "snd_skr", false}});
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    EXPECT_EQ(audio.playing("snd_skr"), 1);
    audio.run({{SoundCommand::Kind::Stop, "snd_bg", false}});
    EXPECT_EQ(audio.playing("snd_bg"), 0);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    EXPECT_EQ(audio.playing("snd_skr"), 1);
    // Started again, a track plays once, from its beginning.
    audio.play("snd_bg1", true);
    audio.play("snd_bg1", true);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    // Stopping what does not play, or does not exist, changes nothing.
    audio.stop("snd_bg");
    audio.stop("snd_nothing");
    audio.play("snd_nothing", false);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
}

TEST(Audio, WithoutADeviceEverythingIsSilent) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio audio;
    EXPECT_FALSE(audio.open(fs::temp_directory_path()));
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true}, {SoundCommand::Kind::Stop, "snd_bg", false}});
    audio.pause();
    audio.resume();
    EXPECT_EQ(audio.playing("snd_bg"), 0);
}

}  // namespace
}  // namespace tf::sdl
