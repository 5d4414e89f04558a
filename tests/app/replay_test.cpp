// The simulator's --record and --replay, end to end: a recorded run plays
// again frame for frame, and a replay that strays is named at its update.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.hpp"

namespace tf {
namespace {

struct Run {
    int status = -1;
    std::string out, err;
};

Run sim(const std::string& args) {
    test::TempDir tmp;
    const std::string cmd = "exec " + std::string(TWOFOLD_SIM_PATH) + " " + args + " 2>" + (tmp.path() / "err").string();
    Run r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = tmp.read("err");
    return r;
}

// From the start screen to the 4x4 board, then swipes, keys, undo taps,
// taps within one frame and keys of play without a pointer, for `frames` frames.
std::string script(int frames) {
    std::ostringstream s;
    // The focus shown on the menu by Tab and Shift+Tab, and moved on the board.
    s << "80 key tab\n85 key tab\n90 key shift-tab\n100 press 320 400\n101 release 320 400\n160 press 320 700\n"
         "161 release 320 700\n1500 key tab\n";
    static const char* const kKeys[] = {"left", "right", "up", "down"};
    unsigned r = 12;
    for (int f = 300; f < frames - 5; f += 13) {
        r = r * 1103515245u + 12345u;
        const unsigned v = (r >> 16) % 16;
        const int dx[] = {200, -200, 0, 0}, dy[] = {0, 0, -200, 200};
        if (v == 0) s << f << " press 570 160\n" << f + 1 << " release 570 160\n";  // undo
        else if (v == 1) s << f << " key " << kKeys[(r >> 20) % 4] << "\n";
        else if (v == 2) s << f << " press 320 700\n" << f << " release 520 700\n";  // within one frame
        else s << f << " press 320 700\n" << f + 1 << " release " << 320 + dx[v % 4] << " " << 700 + dy[v % 4] << "\n";
    }
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string join(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
}

struct Recorded {
    test::TempDir dir;
    Run run;
    std::string replay;
    Recorded() {
        dir.write("script.txt", script(3000));
        // A custom board of the settings: the files at the start go into the replay.
        test::write_file(dir.path() / "s" / "type.ini", "[type]\ntype=2\ntype1=2\ntype2=3\nplay=0\n");
        run = sim("--seed 9 --frames 3000 --trace --draws --settings " + (dir.path() / "s").string() + " --input " +
                  (dir.path() / "script.txt").string() + " --record " + (dir.path() / "r.replay").string());
        replay = dir.read("r.replay");
    }
};

TEST(Replay, ARecordedRunPlaysAgainFrameForFrameAndLeavesTheSameSettings) {
    Recorded rec;
    ASSERT_EQ(rec.run.status, 0) << rec.run.err;
    EXPECT_NE(rec.replay.find("file type.ini [type]\\ntype=2\\ntype1=2\\ntype2=3\\nplay=0\\n"), std::string::npos);
    EXPECT_NE(rec.replay.find("\n3000 end\n"), std::string::npos);
    EXPECT_NE(rec.replay.find("\n80 nav tab\n"), std::string::npos);
    EXPECT_NE(rec.run.out.find("\"focus\""), std::string::npos) << "the trace shows the focus";
    EXPECT_LT(rec.replay.size(), 40000u) << "a few kilobytes a minute";
    const auto played = sim("--replay " + (rec.dir.path() / "r.replay").string() + " --trace --draws --settings " +
                            (rec.dir.path() / "again").string());
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "");
    EXPECT_TRUE(played.out == rec.run.out) << "the replay's trace differs from the recorded run's";
    for (const char* f : {"type.ini", "top.ini", "music.ini"})
        EXPECT_EQ(test::read_file(rec.dir.path() / "again" / f), test::read_file(rec.dir.path() / "s" / f)) << f;
    // Without --trace only the last frame, as a run without a replay.
    const auto last = sim("--replay " + (rec.dir.path() / "r.replay").string() + " --draws");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.out, lines(rec.run.out).back() + "\n");
}

// Each release of the run moved one update later, then one earlier, in a
// copy of the replay: the replay stops at the first digest that differs,
// at the release's own update, and names what differs.
TEST(Replay, AnEventShiftedByOneUpdateIsCaughtAtItsUpdate) {
    Recorded rec;
    ASSERT_EQ(rec.run.status, 0) << rec.run.err;
    const auto original = lines(rec.replay);
    int tried = 0;
    for (std::size_t i = 0; i < original.size() && tried < 12; ++i) {
        std::istringstream w(original[i]);
        std::string u, what;
        w >> u >> what;
        // Swipes on the board: the press an update before (not one within a frame).
        if (what != "release" || std::stoul(u) < 300 || i == 0 || original[i - 1].rfind(std::to_string(std::stoul(u) - 1) + " press", 0) != 0)
            continue;
        for (const int shift : {1, -1}) {
            auto copy = original;
            std::string moved = original[i];
            moved.replace(0, u.size(), std::to_string(std::stoul(u) + shift));
            copy.erase(copy.begin() + static_cast<long>(i));
            // Where its new update's lines are, keeping the file's order.
            std::size_t at = shift > 0 ? i : i - 1;
            if (shift > 0)
                while (at < copy.size() && copy[at].rfind(u + " ", 0) == 0) ++at;
            copy.insert(copy.begin() + static_cast<long>(at), moved);
            rec.dir.write("shifted.replay", join(copy));
            const auto played = sim("--replay " + (rec.dir.path() / "shifted.replay").string());
            EXPECT_EQ(played.status, 1) << moved << " by " << shift;
            EXPECT_NE(played.err.find(": update " + u + ": "), std::string::npos) << moved << ": " << played.err;
        }
        ++tried;
    }
    EXPECT_EQ(tried, 12);
}

TEST(Replay, AReplayOfOtherRulesOrAnotherSeedSaysSoAndStops) {
    Recorded rec;
    ASSERT_EQ(rec.run.status, 0) << rec.run.err;
    std::string other = rec.replay;
    other.replace(other.find("\nrules 1\n"), 9, "\nrules 7\n");
    rec.dir.write("rules.replay", other);
    auto played = sim("--replay " + (rec.dir.path() / "rules.replay").string() + " --trace");
    EXPECT_EQ(played.status, 2);
    EXPECT_EQ(played.out, "") << "nothing played";
    EXPECT_NE(played.err.find("whose rules (7) differ from this one's (1"), std::string::npos) << played.err;

    // Every seed another: the game is another from its first board on.
    std::string seed = rec.replay;
    int seeds = 0;
    for (std::size_t at; (at = seed.find(" seed 9\n")) != std::string::npos; ++seeds) seed.replace(at, 8, " seed 10\n");
    ASSERT_GT(seeds, 0);
    rec.dir.write("seed.replay", seed);
    played = sim("--replay " + (rec.dir.path() / "seed.replay").string());
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find(": update "), std::string::npos) << played.err;
}

// Games recorded on the desktop and the web, kept under tests/replays/: each must play
// again with every digest holding (a change of the rules re-records them
// and raises GameDescription::rules).
TEST(Replay, EveryKeptReplayStillReplays) {
    int replays = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TWOFOLD_SOURCE_DIR) + "/tests/replays")) {
        if (entry.path().extension() != ".replay") continue;
        ++replays;
        const auto played = sim("--replay '" + entry.path().string() + "'");
        EXPECT_EQ(played.status, 0) << entry.path() << ": " << played.err;
        EXPECT_EQ(played.err, "") << entry.path();
    }
    EXPECT_GE(replays, 2);
}

}  // namespace
}  // namespace tf
