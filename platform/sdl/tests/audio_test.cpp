#include "platform/sdl/audio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// Real OGG files on SDL's dummy audio device, which plays in real time: a
// short click, decoded, and two longer tracks, streamed.
class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
        std::string t = (fs::temp_directory_path() / "twofold-audio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
        for (auto [name, seconds] : {std::pair{"snd_skr", "1.5"}, {"snd_bg", "8"}, {"snd_bg1", "8"}}) {
            const std::string cmd =
                "sox -n -r 22050 -c 1 '" + (dir / name).string() + ".ogg' synth " + seconds + " sine 440";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        // The tracks stream, the click is decoded.
        stream_from = std::min(fs::file_size(dir / "snd_bg.ogg"), fs::file_size(dir / "snd_bg1.ogg"));
        ASSERT_LT(fs::file_size(dir / "snd_skr.ogg"), stream_from);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        audio.close();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    void start(std::vector<std::string> names = {"snd_skr", "snd_bg", "snd_bg1"}) {
        audio.start(dir, std::move(names), stream_from);
    }
    fs::path dir;
    std::uintmax_t stream_from = 0;
    Audio audio;
};

TEST_F(AudioTest, OneTrackAtATimeWithClicksOverItAndStopsOnlyWhatIsNamed) {
    start();
    ASSERT_TRUE(audio.wait_loaded(10'000));
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true}, {SoundCommand::Kind::Play, "snd_skr", false}});
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.playing("snd_skr"), 1);
    // A second track replaces the first: two tracks never play together.
    audio.play("snd_bg1", true);
    EXPECT_EQ(audio.playing("snd_bg"), 0);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    EXPECT_EQ(audio.playing("snd_skr"), 1);
    // Stopping a track that does not play leaves the one that does.
    audio.run({{SoundCommand::Kind::Stop, "snd_bg", false}});
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    // Started again, a track plays once, from its beginning.
    audio.play("snd_bg1", true);
    audio.play("snd_bg1", true);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    // Stopping what does not exist, or playing it, changes nothing.
    audio.stop("snd_nothing");
    audio.play("snd_nothing", false);
    EXPECT_EQ(audio.playing("snd_bg1"), 1);
    // The music button's switch: every track stopped, then one played.
    audio.run({{SoundCommand::Kind::Stop, "snd_bg", false},
               {SoundCommand::Kind::Stop, "snd_bg1", false},
               {SoundCommand::Kind::Play, "snd_bg", true}});
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.playing("snd_bg1"), 0);
    audio.stop("snd_bg");
    EXPECT_EQ(audio.playing("snd_bg"), 0);
    EXPECT_EQ(audio.playing("snd_bg1"), 0);
    // A click played looped keeps a channel of its own, apart from the stream.
    audio.play("snd_skr", true);
    audio.play("snd_bg", true);
    EXPECT_GE(audio.playing("snd_skr"), 1);
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    audio.stop("snd_skr");
    EXPECT_EQ(audio.playing("snd_skr"), 0);
    EXPECT_EQ(audio.playing("snd_bg"), 1);
}

// The plays come straight after the start, while the loader may still be
// opening the device or the files: whichever it is, the looped play ends up
// playing and the stopped one does not, and no call waited for the loader.
TEST_F(AudioTest, PlaysMadeWhileLoadingCountOnceTheSoundIsReady) {
    start();
    audio.run({{SoundCommand::Kind::Play, "snd_bg", true},
               {SoundCommand::Kind::Play, "snd_bg1", true},
               {SoundCommand::Kind::Stop, "snd_bg1", false}});
    ASSERT_TRUE(audio.wait_loaded(10'000));
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.playing("snd_bg1"), 0);
}

TEST_F(AudioTest, ATrackStartedWhilePausedWaitsForTheResume) {
    audio.pause();
    start({"snd_skr", "snd_bg"});
    audio.play("snd_bg", true);
    ASSERT_TRUE(audio.wait_loaded(10'000));
    ASSERT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.paused("snd_bg"), 1);
    audio.play("snd_skr", true);
    EXPECT_EQ(audio.paused("snd_skr"), 1);
    audio.resume();
    EXPECT_EQ(audio.playing("snd_bg"), 1);
    EXPECT_EQ(audio.paused("snd_bg"), 0);
    EXPECT_EQ(audio.paused("snd_skr"), 0);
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
