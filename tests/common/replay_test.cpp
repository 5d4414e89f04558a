/*
 * Checks that a run of the game recorded as text comes back with the same input. In the round-trip
 * tests an InputState gathers pointer and key events, take() hands them over as one update's
 * Input, and the game steps with it between the recorder's begin() and end(). The recorder's text
 * then goes through parse_replay to a ReplayPlayer, which is asked for input by update number,
 * counted from 1. The remaining tests feed the text helpers directly: line escaping, the parser's
 * refusals and the wording of a digest's difference.
 */
#include "platform/common/replay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/twofold_game.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

using common::ReplayPlayer;
using common::ReplayRecorder;

// Flattens an Input into one string, so that a single comparison covers the flags, both positions
// and the keys in order, and a failure prints them all. std::to_string keeps six decimals: enough
// for the whole and half units used below, too coarse to prove a position exact.
std::string describe(const Input& in) {
    const Pointer& p = in.pointer;
    std::string s = std::to_string(p.pressed) + std::to_string(p.released) + std::to_string(p.down) + " " +
                    std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.press_x) + "," +
                    std::to_string(p.press_y) + " keys";
    for (Key k : in.keys) s += " " + std::to_string(static_cast<int>(k));
    return s;
}

// Whatever a backend's events make of the pointer between two updates (a
// tap within one, an up and a down again, a cancel, moves while held or
// not, keys), the replay hands the game the same input in every update; so
// does the text taken halfway, up to its update.
TEST(Replay, EveryUpdatesInputComesBackAsItWas) {
    const GameDescription& game = twofold_game();
    // One fixed seed for all 20 runs: the events differ from run to run but repeat whenever the
    // test is run.
    std::mt19937 random(5);
    for (int run = 0; run < 20; ++run) {
        test::Game g;
        ReplayRecorder rec(game, "test", {});
        // Lives across the updates of a run, so a press in one update can be held, moved or
        // released in a later one.
        common::InputState events;
        std::vector<Input> taken;
        std::string middle;
        game.start(g.rt());
        for (int u = 0; u < 300; ++u) {
            for (int n = static_cast<int>(random() % 4); n > 0; --n) {
                const double x = static_cast<double>(random() % 640), y = static_cast<double>(random() % 2272) / 2.0;
                switch (random() % 6) {
                    case 0: events.press(x, y); break;
                    case 1: events.release(x, y); break;
                    case 2: events.move(x, y); break;
                    case 3: events.cancel(); break;
                    case 4: events.key(static_cast<Key>(random() % 4)); break;
                    default: break;
                }
            }
            rec.begin();
            taken.push_back(events.take());
            g.rt().step(taken.back());
            rec.end(g.rt());
            // The text so far (a web page hidden mid-game keeps it), while
            // the recording goes on.
            if (u == 150) middle = rec.text(g.rt());
        }
        for (const std::string& text : {middle, rec.finish(g.rt())}) {
            std::string error;
            const auto replay = common::parse_replay(text, game, &error);
            ASSERT_TRUE(replay) << error;
            ASSERT_EQ(replay->end, text == middle ? 151u : taken.size());
            // A new player for each text, as each is played from update 1.
            ReplayPlayer player(*replay);
            // taken counts from 0 and the player from 1: taken[0] is compared with input(1).
            for (std::size_t u = 0; u < replay->end; ++u)
                ASSERT_EQ(describe(player.input(u + 1)), describe(taken[u])) << "run " << run << ", update " << u + 1;
        }
    }
}

// A run longer than any bound still leaves a whole replay: the recording
// stops at the bound with a digest and its end, and plays to there.
TEST(Replay, ARecordingStopsAtItsBoundAsAWholeReplay) {
    const GameDescription& game = twofold_game();
    test::Game g;
    ReplayRecorder rec(game, "test", {});
    game.start(g.rt());
    std::uint64_t updates = 0;
    // A tap in every update, its x changing each time, gives the recorder something new to write
    // until the text outgrows the bound.
    for (; updates < 200000; ++updates) {
        rec.begin();
        common::InputState events;
        events.press(static_cast<double>(updates % 640), 0.5);
        events.release(static_cast<double>(updates % 640) + 0.25, 1136);
        g.rt().step(events.take());
        rec.end(g.rt());
    }
    const std::string text = rec.finish(g.rt());
    // The 200 bytes leave room for what closes the replay once the bound is reached.
    EXPECT_LE(text.size(), common::kMaxReplayBytes + 200);
    std::string error;
    const auto replay = common::parse_replay(text, game, &error);
    ASSERT_TRUE(replay) << error;
    // Proves that the bound was met before the loop ended; the next check, that it was not met far
    // too early.
    EXPECT_LT(replay->end, updates);
    EXPECT_GT(replay->end, 10000u);
    // Must stop the test here: back() on an empty vector is undefined.
    ASSERT_FALSE(replay->digests.empty());
    EXPECT_EQ(replay->digests.back().update, replay->end);
}

// Positions come back to the last bit, written as the shorter of a decimal
// and a fraction: the desktop's (whole pixels over its scale) as P/Q, and
// every other double as its shortest decimal.
TEST(Replay, PositionsComeBackExactlyInTheirShortestText) {
    const GameDescription& game = twofold_game();
    std::mt19937_64 random(11);
    std::vector<double> positions = {163584.0 / 511, -290816.0 / 511, 0.1 + 0.2, 1e-300, 640, 1135.5, 1.0 / 3};
    for (int i = 0; i < 200; ++i) {
        positions.push_back(static_cast<double>(random() % 1000000) / static_cast<double>(random() % 5000 + 1));
        // The top 53 random bits, scaled to 0 up to 1024 and shifted to -512 up to 512: doubles
        // that use nearly their full precision, where a lost last bit would show.
        positions.push_back(std::ldexp(static_cast<double>(random() >> 11), -43) - 512);
    }
    test::Game g;
    ReplayRecorder rec(game, "test", {});
    game.start(g.rt());
    for (const double v : positions) {
        common::InputState events;
        events.move(v, -v);
        rec.begin();
        g.rt().step(events.take());
        rec.end(g.rt());
    }
    const std::string text = rec.finish(g.rt());
    // The first position, so update 1. As a fraction it takes 10 characters, while its decimal
    // needs many more digits.
    EXPECT_NE(text.find("1 move 163584/511 -163584/511\n"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find(" move 0.30000000000000004 -0.30000000000000004\n"), std::string::npos);
    std::string error;
    const auto replay = common::parse_replay(text, game, &error);
    ASSERT_TRUE(replay) << error;
    ReplayPlayer player(*replay);
    for (std::size_t u = 0; u < positions.size(); ++u) {
        const Pointer p = player.input(u + 1).pointer;
        const double v = positions[u];
        // Compared with ==, without a tolerance: rounding in the last bit must fail.
        EXPECT_EQ(p.x, v) << "update " << u + 1;
        EXPECT_EQ(p.y, -v) << "update " << u + 1;
    }
}

TEST(Replay, SettingsFilesKeepEveryByteOnOneLine) {
    std::string all;
    // The counter is an int because a char never reaches 256, and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The tail adds line ends inside ordinary text and a backslash before an x, which would be
    // read as an escape if the backslash were not escaped itself.
    const std::string line = common::escape_line(all + "[play]\r\nbest=16\n\\x");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(common::unescape_line(line), all + "[play]\r\nbest=16\n\\x");
    // In turn: a backslash with nothing after it, an unknown escape, one hexadecimal digit where
    // two are needed, and a second digit that is not hexadecimal.
    for (const char* broken : {"a\\", "\\q", "\\x4", "\\x4g"}) EXPECT_FALSE(common::unescape_line(broken)) << broken;
}

TEST(Replay, RefusesWhatItCannotPlayAndSaysWhy) {
    const GameDescription& game = twofold_game();
    const std::string head = "twofold-replay 1\nversion 1\nrules 1\n";
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"twofold-replay 3\nversion 9\nrules 1\n1 end\n", "format 3, newer than this program reads (2)"},
        {"lamp-replay 1\n", "a replay of lamp, not of twofold"},
        {"1 press 3 4\n", "not a replay"},
        {head + "file ../escape.ini x\n1 end\n", "'../escape.ini' is none of the game's settings files"},
        {head + "file top.ini a\nabsent top.ini\n1 end\n", "'top.ini' comes twice"},
        {head + "5 press 1 2\n4 release 1 2\n5 end\n", "line 5: update 4 comes after update 5"},
        {head + "0 press 1 2\n5 end\n", "input comes in updates from 1"},
        {head + "3 key sideways\n5 end\n", "a key is left, right, up or down"},
        {head + "3 press 1/0 2\n5 end\n", "X and Y must be numbers"},
        {head + "3 press 1.5/2 2\n5 end\n", "X and Y must be numbers"},
        {head + "3 move 1 /2\n5 end\n", "X and Y must be numbers"},
        {head + "3 move 1 9007199254740993/3\n5 end\n", "X and Y must be numbers"},
        {head + "3 digest rm_game = 4 0123abcd\n5 end\n", "the first digest needs its globals"},
        {head + "3 digest rm_game 1,2 4 0123\n5 end\n", "8 hexadecimal digits"},
        {head + "3 press 1 2\n", "no end line"},
        {head + "3 end\n4 key up\n", "a line after the end"},
        {"twofold-replay 1\nrules 1\n3 end\n", "names no version"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(common::parse_replay(c.text, game, &error)) << c.text;
        // Looks for a part of the message, so the text around it may change freely.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\nsaid: " << error;
    }
}

// A digest that differs is named by the first field that does.
TEST(Replay, ADigestsDifferenceNamesItsField) {
    // Names go with a digest's globals by position: "12" in second place is 'pnt'.
    const std::vector<std::string> names = {"nmb", "pnt"};
    const common::ReplayDigest a{7, "rm_game", {"0", "12"}, 9, 0xabc};
    const struct {
        common::ReplayDigest b;
        std::string says;
    } cases[] = {
        {{7, "rm_menu", {"0", "12"}, 9, 0xabc}, "update 7: the screen is rm_menu, the recording's rm_game"},
        {{7, "rm_game", {"0", "16"}, 9, 0xabc}, "update 7: the global 'pnt' is 16, the recording's 12"},
        {{7, "rm_game", {"0", "12"}, 8, 0xabc}, "update 7: 8 entities live, the recording's 9"},
        {{7, "rm_game", {"0", "12"}, 9, 0xabd}, "update 7: the entities' fields differ"},
    };
    // rfind from position 0 tests that the message begins with the expected words; more may
    // follow. Each case differs from the recorded digest in a single field.
    for (const auto& c : cases) EXPECT_EQ(common::digest_difference(a, c.b, names).rfind(c.says, 0), 0u) << c.says;
    EXPECT_EQ(common::digest_difference(a, a, names), "");
}

}  // namespace
}  // namespace tf
