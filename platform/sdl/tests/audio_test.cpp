#include "platform/sdl/audio.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace tf::sdl {
namespace {

namespace fs = std::filesystem;

// Every order in which plays, stops and decodes can meet, on plain handles.
TEST(SoundBook, PlaysStopsAndArrivalsInEveryOrder) {
    int track = 0, click = 0;
    struct Step {
        enum Op { Play, PlayOnce, Stop, Arrive, Fail } op;
        const char* name;
        int* started;  // what the step must hand back to start or halt; null: nothing
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a looped play before its decode starts on arrival",
         {{Step::Play, "bg", nullptr}, {Step::Arrive, "bg", &track}}},
        {"a looped play after its decode starts at once",
         {{Step::Arrive, "bg", nullptr}, {Step::Play, "bg", &track}}},
        {"a stop before the decode gives the waiting play up",
         {{Step::Play, "bg", nullptr}, {Step::Stop, "bg", nullptr}, {Step::Arrive, "bg", nullptr}}},
        {"stop all, then play one: only the one starts",
         {{Step::Play, "bg", nullptr}, {Step::Stop, "bg", nullptr}, {Step::Play, "bg", nullptr},
          {Step::Arrive, "bg", &track}}},
        {"a one-shot before its decode is skipped, not played late",
         {{Step::PlayOnce, "click", nullptr}, {Step::Arrive, "click", nullptr}, {Step::PlayOnce, "click", &click}}},
        {"a stop of a ready track halts it",
         {{Step::Arrive, "bg", nullptr}, {Step::Stop, "bg", &track}}},
        {"a failed decode never plays",
         {{Step::Play, "bg", nullptr}, {Step::Fail, "bg", nullptr}, {Step::Play, "bg", nullptr}}},
        {"a name never expected never plays",
         {{Step::Play, "nothing", nullptr}, {Step::Stop, "nothing", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundBook<int> book;
        book.expect("bg");
        book.expect("click");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            int* got = nullptr;
            int* chunk = std::string(s.name) == "bg" ? &track : &click;
            switch (s.op) {
                case Step::Play: got = book.play(s.name, true); break;
                case Step::PlayOnce: got = book.play(s.name, false); break;
                case Step::Stop: got = book.stop(s.name); break;
                case Step::Arrive: got = book.arrived(s.name, chunk); break;
                case Step::Fail: got = book.arrived(s.name, nullptr); break;
            }
            EXPECT_EQ(got, s.started);
        }
    }
}

TEST(SoundBook, SettlesWhenEveryDecodeIsDoneOrGivenUp) {
    int chunk = 0;
    SoundBook<int> book;
    book.expect("a");
    book.expect("b");
    EXPECT_FALSE(book.settled());
    book.arrived("a", &chunk);
    EXPECT_FALSE(book.settled());
    EXPECT_EQ(book.play("b", true), nullptr);
    EXPECT_TRUE(book.waiting("b"));
    book.give_up();  // no device: b never comes
    EXPECT_TRUE(book.settled());
    EXPECT_FALSE(book.waiting("b"));
    EXPECT_EQ(book.state("b"), SoundBook<int>::State::Failed);
    EXPECT_EQ(book.ready("a"), &chunk);
    EXPECT_EQ(book.chunks(), std::vector<int*>{&chunk});
}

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
    }
    void TearDown() override {
        audio.close();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    fs::path dir;
    Audio audio;
};

TEST_F(AudioTest, StoppingATrackStopsOnlyThatSound) {
    audio.start(dir, {"snd_skr", "snd_bg", "snd_bg1"});
    ASSERT_TRUE(audio.wait_loaded(10'000));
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
    // Stopped tracks stay decoded: playing one again needs no loader.
    audio.play("snd_bg", true);
    EXPECT_EQ(audio.playing("snd_bg"), 1);
}

// The plays come straight after the start, while the loader may still be
// opening the device or decoding: whichever it is, the looped play ends up
// playing and the stopped one does not, and no call waited for a decode.
TEST_F(AudioTest, PlaysMadeWhileLoadingCountOnceTheDecodeIsReady) {
    audio.start(dir, {"snd_skr", "snd_bg", "snd_bg1"});
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true},
               {SoundCommand::Kind::Play, "snd_bg1", true},
               {SoundCommand::Kind::Stop, "snd_bg1", false}});
    ASSERT_TRUE(audio.wait_loaded(10'000));
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.playing("snd_bg1"), 0);
}

TEST_F(AudioTest, ATrackStartedWhilePausedWaitsForTheResume) {
    audio.pause();
    audio.start(dir, {"snd_bg"});
    audio.play("snd_bg", true);
    ASSERT_TRUE(audio.wait_loaded(10'000));
    ASSERT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.paused("snd_bg"), 1);
    audio.resume();
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.paused("snd_bg"), 0);
}

TEST(Audio, WithoutADeviceEverythingIsSilent) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio audio;
    audio.start(fs::temp_directory_path(), {"snd_bg"});
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true}});
    EXPECT_FALSE(audio.wait_loaded(10'000));
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true}, {SoundCommand::Kind::Stop, "snd_bg", false}});
    audio.pause();
    audio.resume();
    EXPECT_EQ(audio.playing("snd_bg"), 0);
    EXPECT_FALSE(audio.is_open());
}

}  // namespace
}  // namespace tf::sdl
