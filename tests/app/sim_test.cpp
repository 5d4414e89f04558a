/*
 * Runs the simulator as a process of its own and checks its exit status, stdout and stderr; the
 * script parser and the playback of its events are tested in this process. Most Simulator tests go
 * through sim(), which builds a shell command and hands back a SimRun, while the strace test
 * builds its own command because it needs the log of system calls. With --trace each frame prints
 * one line, so lines[i] is frame i + 1. The last Script test feeds parsed events to a test::Game
 * and steps it frame by frame.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/trace.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

struct SimRun {
    // Stays -1 when the process could not be started, and is set to -1 when a signal ended it, so
    // neither can pass for an expected exit status of 0 or 2.
    int status = -1;
    std::vector<std::string> lines;  // stdout, a line each
    std::string err;
};

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for AddressSanitizer, Clang answers through __has_feature. The second
// question sits in an #if of its own because a preprocessor without __has_feature could not parse
// it on the same line as defined().
#define TWOFOLD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWOFOLD_ASAN 1
#endif
#endif

// The arguments go into a shell command unquoted: a caller can write '' to pass an empty argument,
// but must quote a path that holds spaces. popen pipes only stdout, so stderr goes to a file in a
// folder that lasts until this function returns.
SimRun sim(const std::string& args) {
    test::TempDir tmp;
    // A simulator that reads without limit must fail here, not take the
    // machine's memory; AddressSanitizer reserves more address space than
    // any such cap allows, so its builds run without one.
#ifdef TWOFOLD_ASAN
    const std::string cap;
#else
    // The limit counts KiB, so this is about 1 GB of address space. It is set in the shell popen
    // starts and kept across exec, so the test process itself is not limited.
    const std::string cap = "ulimit -v 1000000; ";
#endif
    // exec puts the simulator in the shell's place, so the status pclose returns is the
    // simulator's own, and death by a signal is seen as such instead of as an exit code made up by
    // the shell.
    const std::string cmd =
        cap + "exec " + std::string(TWOFOLD_SIM_PATH) + " " + args + " 2>" + (tmp.path() / "err").string();
    SimRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string line;
    // ch is an int so that EOF stays distinct from a byte of 0xFF. A line is stored when its
    // newline arrives; an empty line counts as one too.
    for (int ch; (ch = std::fgetc(p)) != EOF;) {
        if (ch == '\n') {
            r.lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(ch);
        }
    }
    // pclose waits for the process to end, so the stderr file is complete when it is read below.
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = tmp.read("err");
    return r;
}

// The start screen lasts 60 frames: lines[59] is frame 60, still rm_start, and lines[60] is frame
// 61, the first of the menu. The searches match exact text, so the order of the keys and the
// spaces after colons and commas are part of what is tested.
TEST(Simulator, TracesEveryFrameFromTheStartScreenToTheMenu) {
    SimRun r = sim("--frames 70 --trace");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 70u);
    EXPECT_NE(r.lines[0].find("{\"frame\": 1, \"screen\": \"rm_start\""), std::string::npos) << r.lines[0];
    EXPECT_NE(r.lines[0].find("{\"kind\": \"start\", \"x\": 0, \"y\": 0, \"x1\": 0, \"timer\": 1}"), std::string::npos)
        << r.lines[0];
    EXPECT_NE(r.lines[0].find("\"globals\": {\"nmb\": 0, \"pnt\": 0, \"play\": 0, \"sound\": 0, \"type\": 0, "
                              "\"type1\": 0, \"type2\": 0, \"word\": 0}"),
              std::string::npos);
    EXPECT_NE(r.lines[59].find("\"screen\": \"rm_start\""), std::string::npos);
    EXPECT_NE(r.lines[60].find("\"screen\": \"rm_game\""), std::string::npos);
    EXPECT_NE(r.lines[69].find("{\"frame\": 70, \"screen\": \"rm_game\""), std::string::npos);
}

TEST(Simulator, PrintsOnlyTheLastFrameWithoutTraceAndDrawsOnRequest) {
    SimRun r = sim("--frames 3 --draws");
    ASSERT_EQ(r.status, 0) << r.err;
    // Three frames are run but one line is printed, and it must carry the number 3.
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("\"frame\": 3"), std::string::npos);
    EXPECT_NE(r.lines[0].find("\"draws\": [{\"sprite\": \"spr_start\""), std::string::npos) << r.lines[0];
}

TEST(Simulator, ReadsTheSettingsFolderItIsGiven) {
    test::TempDir dir;
    dir.write("type.ini", "[type]\ntype=1\n");
    // Frame 61 is the first after the start screen, so one printed line is enough to see where the
    // game went. With type=1 it is the 3x3 board instead of the menu, which shows that the file in
    // this folder was read.
    SimRun r = sim("--frames 61 --settings " + dir.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("\"screen\": \"rm_game_3\""), std::string::npos) << r.lines[0];
}

// The settings folder the simulator makes for itself is thrown away at the
// end: its files are written whole (temporary file, rename) but not flushed;
// a folder it is given is flushed as the game flushes it. Traced with strace.
TEST(Simulator, FlushesOnlyTheSettingsFoldersItIsGiven) {
    // Tracing a trivial command checks both that strace is installed and that this environment
    // permits tracing; a container may have the first without the second.
    if (std::system("command -v strace >/dev/null 2>&1 && strace -o /dev/null true 2>/dev/null") != 0)
        GTEST_SKIP() << "strace is missing or tracing is not allowed";
    test::TempDir tmp;
    // Swipes on a fresh 4x4 board: the first scoring ones beat the best score.
    std::string script;
    // Swipes start 15 frames apart, each released one frame after its press, going left and right
    // in turn. The first is pressed in frame 5 and released at x 120 in frame 6; the last is
    // pressed in frame 590, which leaves over 100 of the 700 frames for its move to finish.
    for (int i = 0; i < 40; ++i) {
        const int f = 5 + 15 * i, dx = i % 2 ? 200 : -200;
        script += std::to_string(f) + " press 320 700\n" + std::to_string(f + 1) + " release " +
                  std::to_string(320 + dx) + " 700\n";
    }
    tmp.write("swipes.txt", script);
    struct Case {
        const char* what;
        std::string settings;
        bool flushed;
    } cases[] = {{"its own folder", "", false}, {"a folder it is given", " --settings " + (tmp.path() / "s").string(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string trace = (tmp.path() / "strace.txt").string();
        // Leak detection is off because LeakSanitizer does not work in a process that is being
        // traced. -f follows threads and child processes as well, and -o starts the log afresh, so
        // each case counts its own calls only.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + trace +
                                "' -e trace=fsync,fdatasync,rename,renameat,renameat2 " TWOFOLD_SIM_PATH
                                " --screen rm_game_4 --frames 700 --input " + (tmp.path() / "swipes.txt").string() +
                                c.settings + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string calls = tmp.read("strace.txt");
        int renames = 0, syncs = 0;
        // Counts renames that succeeded and had top.ini as their last argument, which is the
        // target. Moving at on by one after a hit keeps the search from finding the same place
        // again.
        for (std::size_t at = 0; (at = calls.find("top.ini\") = 0", at)) != std::string::npos; ++at) ++renames;
        // The text "sync(" is the end of both fsync( and fdatasync(, so one search counts the two.
        for (std::size_t at = 0; (at = calls.find("sync(", at)) != std::string::npos; ++at) ++syncs;
        EXPECT_GT(renames, 2) << "the best score was not written whole, file by file:\n" << calls;
        if (c.flushed) {
            // At least two flushes for each rename of top.ini: three renames call for six or more.
            EXPECT_GE(syncs, 2 * renames) << calls;
        } else {
            EXPECT_EQ(syncs, 0) << calls;
        }
    }
    // The test does not make the folder s itself, so a best score found there was written by the
    // simulator in the second case.
    EXPECT_GT(tmp.read("s/top.ini").size(), 0u);
}

TEST(Simulator, RefusesBadOptionsAndScriptsWithStatusTwo) {
    test::TempDir dir;
    // Everything a script may hold besides events: a comment line, an empty line, a comment after
    // an event, and a # right against the last word.
    dir.write("ok.txt", "# a comment\n\n1 press 10 20 # a tap\n1 release 10 90\n3 key left#\n");
    dir.write("bad.txt", "1 press 10 20\n2 poke 1 2\n");
    // The second line is 2008 characters, nearly all blanks. Without them it would be a good
    // event, so the limit must apply to the line as written, before blanks are dropped.
    dir.write("wide.txt", "1 key up\n" + std::string(2000, ' ') + "2 key up\n");
    std::filesystem::create_directory(dir.path() / "folder");
    // The largest script taken, and one byte more.
    const std::size_t limit = 8u << 20;
    // Comment lines of 1000 bytes, below the 1024 a line may have, so that only the size of the
    // file is tested. The loop stops at 8388000 bytes; the line after it fills the remaining 608
    // with a #, 606 x's and a newline, giving exactly 8388608.
    std::string most;
    while (most.size() + 1000 < limit) most += "#" + std::string(998, 'x') + "\n";
    most += "#" + std::string(limit - most.size() - 2, 'x') + "\n";
    dir.write("most.txt", most);
    dir.write("over.txt", most + "\n");
    // Each row is one refused command line. 18446744073709551616 is 2^64, one more than a 64-bit
    // seed can hold. /dev/zero has no end and reports no useful size, so it is refused only if the
    // limit is kept while reading.
    struct Case {
        std::string args;
        const char* message;  // part of what stderr must say
    } cases[] = {
        {"--frames", "--frames needs"},
        {"--frames ten", "--frames needs"},
        {"--frames 0", "--frames needs a whole number from 1"},
        {"--seed -3", "--seed needs"},
        {"--seed 18446744073709551616", "--seed needs"},
        {"--seed 99999999999999999999999", "--seed needs"},
        {"--seed ''", "--seed needs"},
        {"--screen rm_nowhere", "unknown screen 'rm_nowhere'"},
        {"--bogus", "unknown option '--bogus'"},
        {"--input " + (dir.path() / "missing.txt").string(), "cannot read"},
        {"--input " + (dir.path() / "bad.txt").string(), "line 2"},
        {"--input " + (dir.path() / "wide.txt").string(), "line 2: longer than 1024 characters"},
        {"--input " + (dir.path() / "folder").string(), "is a folder"},
        {"--input " + (dir.path() / "over.txt").string(), "larger than 8 MiB"},
        {"--input /dev/zero", "larger than 8 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        SimRun r = sim(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused run must print no frame at all: options and script are checked before any
        // output.
        EXPECT_TRUE(r.lines.empty());
    }
    for (const char* file : {"ok.txt", "most.txt"}) {
        SimRun ok = sim("--frames 5 --input " + (dir.path() / file).string());
        EXPECT_EQ(ok.status, 0) << file << ": " << ok.err;
    }
}

// Every 64-bit seed is taken, and it is the seed the game gets.
TEST(Simulator, TakesEverySixtyFourBitSeed) {
    // The two ends of the range, 0 and 2^64 - 1. A seed that passed through a signed or
    // floating-point type on the way would go wrong at the upper end.
    for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}) {
        SCOPED_TRACE(seed);
        SimRun r = sim("--screen rm_game_4 --seed " + std::to_string(seed));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u);
        test::Game g(seed);
        g.open(kBoard4Screen);
        g.sim.step();
        TraceWriter w;
        // The same board is opened and stepped once in this process, and the whole line is
        // compared with the simulator's. sim() drops the newline that the writer ends a frame
        // with, so it is put back here.
        EXPECT_EQ(r.lines[0] + "\n", w.frame(g.rt(), false));
    }
}

TEST(Simulator, OpensTheScreenItIsAskedFor) {
    for (const char* screen : {"rm_game", "rm_game_3", "rm_game_4"}) {
        SCOPED_TRACE(screen);
        SimRun r = sim(std::string("--screen ") + screen);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u);
        // The closing quote belongs to the search: without it "rm_game" would also be found in
        // "rm_game_3".
        EXPECT_NE(r.lines[0].find(std::string("\"screen\": \"") + screen + "\""), std::string::npos);
    }
}

TEST(Script, ParsesEventsAndNamesTheBadLine) {
    std::string error;
    auto events = parse_script("2 press 1.5 -3\n\n# x\n2 release 4 5\r\n9 key down\n", &error);
    ASSERT_TRUE(events.has_value()) << error;
    ASSERT_EQ(events->size(), 3u);
    EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Press);
    EXPECT_EQ((*events)[0].x, 1.5);
    EXPECT_EQ((*events)[0].y, -3);
    EXPECT_EQ((*events)[1].kind, ScriptEvent::Kind::Release);
    EXPECT_EQ((*events)[2].frame, 9u);
    EXPECT_EQ((*events)[2].key, Key::Down);
    for (const std::string& bad : {std::string("0 press 1 2"), std::string("1.5 press 1 2"), std::string("1 press 1"),
                                   std::string("1 press x 2"), std::string("1 key sideways"), std::string("1 key tabs"), std::string("1 key enter 2"), std::string("press 1 2"),
                                   std::string("1 press 1 2 3"), std::string("1 press nan 2"),
                                   std::string("1e300 press 1 2"), std::string("1 press 1 2 3 4 5 6"),
                                   std::string("1 press 1 #2"), "1 key up" + std::string(1020, ' ')}) {
        SCOPED_TRACE(bad);
        // Cleared so that the message of the previous text cannot satisfy the check for this one.
        error.clear();
        EXPECT_FALSE(parse_script(std::string("1 press 0 0\n") + bad + "\n", &error).has_value());
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    // A comment may follow an event; a line of the longest length is taken.
    struct Good {
        std::string line;
        ScriptEvent::Kind kind;
        double x;
    } good[] = {
        {"4 press 7 8 # swipe up", ScriptEvent::Kind::Press, 7},
        {"4 release 7 8#", ScriptEvent::Kind::Release, 7},
        {"\t4 key left\t# k", ScriptEvent::Kind::Key, 0},
        {"4 key shift-tab", ScriptEvent::Kind::Nav, 0},
        {"4 key ctrl-z", ScriptEvent::Kind::Nav, 0},
        {"4 press 9 8" + std::string(1024 - 11, ' '), ScriptEvent::Kind::Press, 9},
        {"4 press 9 8 #" + std::string(1024 - 13, '#'), ScriptEvent::Kind::Press, 9},
    };
    // The two long lines are padded to exactly 1024 characters: "4 press 9 8" has 11 and "4 press
    // 9 8 #" has 13. The \r\n added below must not count towards the length, or both would be
    // refused.
    for (const Good& g : good) {
        SCOPED_TRACE(g.line);
        ASSERT_LE(g.line.size(), kMaxScriptLine);
        auto one = parse_script(g.line + "\r\n", &error);
        ASSERT_TRUE(one.has_value()) << error;
        ASSERT_EQ(one->size(), 1u);
        EXPECT_EQ((*one)[0].frame, 4u);
        EXPECT_EQ((*one)[0].kind, g.kind);
        EXPECT_EQ((*one)[0].x, g.x);
    }
    // Saved with a UTF-8 byte order mark, as some editors do: the mark is no
    // part of the first line; one anywhere else is.
    {
        // The literal is split because a hex escape takes every hex digit that follows: "\xBF3"
        // would be read as one escape, too large for a char.
        auto marked = parse_script("\xEF\xBB\xBF" "3 press 1 2\n4 release 1 2\n", &error);
        ASSERT_TRUE(marked.has_value()) << error;
        ASSERT_EQ(marked->size(), 2u);
        EXPECT_EQ((*marked)[0].frame, 3u);
        EXPECT_FALSE(parse_script("3 press 1 2\n\xEF\xBB\xBF" "4 release 1 2\n", &error).has_value());
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    // The bad line is shown without its control characters.
    EXPECT_FALSE(parse_script(std::string("1 poke\0\x1b[2J 2\n", 13), &error).has_value());
    // The length 2 is needed to search for the NUL byte; built from the bare literal, the string
    // would end at that NUL and the search would look for nothing. The script above has its length
    // given for the same reason.
    EXPECT_EQ(error.find_first_of(std::string("\0\x1b", 2)), std::string::npos) << error;
}

TEST(Script, NamesTheKeysOfPlayWithoutAPointer) {
    using common::NavKey;
    // Two pairs of words share an action: enter and space activate, backspace and ctrl-z undo.
    // These words give events of kind Nav, whereas an arrow such as "key left" gives kind Key.
    const std::pair<const char*, NavKey> words[] = {
        {"tab", NavKey::Next},       {"shift-tab", NavKey::Previous}, {"enter", NavKey::Activate},
        {"space", NavKey::Activate}, {"escape", NavKey::Back},        {"backspace", NavKey::Undo},
        {"ctrl-z", NavKey::Undo}};
    for (const auto& [word, nav] : words) {
        SCOPED_TRACE(word);
        std::string error;
        auto one = parse_script(std::string("7 key ") + word + "\n", &error);
        ASSERT_TRUE(one.has_value()) << error;
        ASSERT_EQ(one->size(), 1u);
        EXPECT_EQ((*one)[0].kind, ScriptEvent::Kind::Nav);
        EXPECT_EQ((*one)[0].nav, nav);
    }
}

// The simulator's trace names the focus from the first Tab on, and not before.
TEST(Simulator, TracesTheFocusOnceAKeyShowsIt) {
    test::TempDir tmp;
    // Both keys come after frame 61, when the menu is up. lines[68] is frame 69, before the first
    // Tab; frames 70 and 71 then show the focus moving from one button to the next.
    tmp.write("keys.txt", "70 key tab\n71 key tab\n");
    SimRun r = sim("--trace --frames 72 --input " + (tmp.path() / "keys.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 72u);
    EXPECT_EQ(r.lines[68].find("\"focus\""), std::string::npos);
    EXPECT_NE(r.lines[69].find("\"focus\": \"Classic\""), std::string::npos) << r.lines[69].substr(0, 300);
    EXPECT_NE(r.lines[70].find("\"focus\": \"Custom game\""), std::string::npos);
}

TEST(Script, DeliversEachEventInItsFrameAndPressBeforeRelease) {
    test::Game g;
    g.open(kBoard4Screen);  // a board takes the arrows; elsewhere they move the focus
    std::string error;
    // The release stands before the press of the same frame on purpose: the order within a frame
    // must not depend on the order of the lines.
    g.sim.script(*parse_script("2 release 30 40\n2 press 10 20\n4 key up\n", &error));
    g.sim.step();
    EXPECT_FALSE(g.rt().pointer().pressed);
    g.sim.step();
    const Pointer& p = g.rt().pointer();
    EXPECT_TRUE(p.pressed);
    EXPECT_TRUE(p.released);
    // A tap within a single frame sets both pressed and released, yet leaves the pointer up. The
    // press keeps its own place, 10, 20, while x and y have moved on to that of the release.
    EXPECT_FALSE(p.down);
    EXPECT_EQ(p.press_x, 10);
    EXPECT_EQ(p.press_y, 20);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    // Frame 3 has no events: pressed and released hold for one frame and must be gone again.
    g.sim.step();
    EXPECT_FALSE(g.rt().pointer().pressed);
    EXPECT_FALSE(g.rt().pointer().released);
    g.sim.step();
    ASSERT_EQ(g.rt().input().keys.size(), 1u);
    EXPECT_EQ(g.rt().input().keys[0], Key::Up);
}

}  // namespace
}  // namespace tf
