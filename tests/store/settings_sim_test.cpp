// The game's own settings accesses, played by the simulator: two copies on
// one settings folder at the same time, and a game whose best scores file
// cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "store/settings.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

using test::TempDir;

// Swipes in random directions across the middle of the board, one every 12
// frames: enough to end 3x3 boards and to play on the 4x4 board after them.
std::string swipes(unsigned seed, int count) {
    std::mt19937 gen(seed);
    std::string script;
    const double dx[] = {220, -220, 0, 0}, dy[] = {0, 0, -220, 220};
    for (int i = 0; i < count; ++i) {
        const int d = static_cast<int>(gen() % 4);
        const int f = 100 + 12 * i;
        script += std::to_string(f) + " press 310 730\n" + std::to_string(f + 1) + " release " +
                  std::to_string(310 + dx[d]) + " " + std::to_string(730 + dy[d]) + "\n";
    }
    return script;
}

// Runs the simulator on the 3x3 board, its messages to stderr_file; as the
// user nobody when as_nobody is set.
pid_t start_sim(const TempDir& settings, const std::string& script, unsigned seed, int frames, bool as_nobody = false,
                const std::string& stderr_file = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string s = std::to_string(seed), n = std::to_string(frames);
        if (!::freopen("/dev/null", "w", stdout)) ::_exit(126);
        if (!::freopen(stderr_file.c_str(), "w", stderr)) ::_exit(126);
        if (as_nobody) {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
        }
        ::execl(TWOFOLD_SIM_PATH, TWOFOLD_SIM_PATH, "--seed", s.c_str(), "--settings", settings.path().c_str(),
                "--screen", "rm_game_3", "--frames", n.c_str(), "--input", script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

bool finished(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Top {
    double best3 = 0, best4 = 0, coins = 0;
};

Top top_of(const TempDir& dir) {
    const IniFile f(dir.path() / "top.ini");
    return {f.read("top", "3X3", 0), f.read("top", "one", 0), f.read("gold", "one", 0)};
}

TEST(SettingsTwoCopies, SimulatorsOnOneFolderKeepEveryBestAndCoin) {
    constexpr int kFrames = 20000, kPairs = 4;
    TempDir scripts;
    int pairs_with_coins = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const unsigned seed_a = 11 + 2u * static_cast<unsigned>(pair), seed_b = seed_a + 1;
        const std::string name_a = "a" + std::to_string(pair), name_b = "b" + std::to_string(pair);
        scripts.write(name_a, swipes(seed_a, 1600));
        scripts.write(name_b, swipes(seed_b, 1600));
        const std::string script_a = (scripts.path() / name_a).string(), script_b = (scripts.path() / name_b).string();
        // Alone, each run reaches its own bests and coins (a run is
        // reproducible from its seed and script)...
        TempDir alone_a, alone_b, shared;
        ASSERT_TRUE(finished(start_sim(alone_a, script_a, seed_a, kFrames)));
        ASSERT_TRUE(finished(start_sim(alone_b, script_b, seed_b, kFrames)));
        const Top a = top_of(alone_a), b = top_of(alone_b);
        ASSERT_GT(a.best3, 0);
        ASSERT_GT(b.best3, 0);
        // ...and together, on one folder, at the same time, the file keeps
        // the higher of each best and the coins of both.
        const pid_t pa = start_sim(shared, script_a, seed_a, kFrames);
        const pid_t pb = start_sim(shared, script_b, seed_b, kFrames);
        ASSERT_TRUE(finished(pa));
        ASSERT_TRUE(finished(pb));
        const Top both = top_of(shared);
        EXPECT_EQ(both.best3, std::max(a.best3, b.best3));
        EXPECT_EQ(both.best4, std::max(a.best4, b.best4));
        EXPECT_EQ(both.coins, a.coins + b.coins);
        if (a.coins > 0 && b.coins > 0) ++pairs_with_coins;
    }
    EXPECT_GT(pairs_with_coins, 0) << "no pair ended a board in both copies: the coins were not raced";
}

// Only "no such file" is a first run: a best scores file that cannot be read
// (here: no permission, as after one run of the game by another user) is
// left as it was, and the player is told once that progress cannot be saved.
TEST(SettingsUnreadableInTheGame, APlayedBoardLeavesTheFileAsItWas) {
    const std::string stored = "[top]\none=512\n3X3=64\n[gold]\none=40\n[play]\nthree=7\n";
    TempDir scripts, settings;
    scripts.write("swipes", swipes(5, 600));
    settings.write("top.ini", stored);
    const auto file = settings.path() / "top.ini";
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    const bool root = ::geteuid() == 0;
    // Root reads any file whatever its mode: the game runs as nobody then.
    if (root) {
        ASSERT_EQ(::chown(settings.path().c_str(), 65534, 65534), 0);
    }
    const std::string err = (scripts.path() / "err").string();
    ASSERT_EQ(::chmod(scripts.path().c_str(), 0777), 0);
    const pid_t pid = start_sim(settings, (scripts.path() / "swipes").string(), 5, 8000, root, err);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here (no setuid)";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = scripts.read("err");
    EXPECT_NE(said.find("progress cannot be saved: top.ini cannot be read"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot be saved"), said.rfind("cannot be saved")) << "said more than once: " << said;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(settings.read("top.ini"), stored);
}

// Played in the simulator: a top.ini that links to a large document is set
// aside as a link, the document never touched; huge files at every start
// leave only the three newest copies, and every start saves its board.
TEST(SettingsDamagedInTheGame, ALinkedDocumentIsNeverTouchedAndCopiesDoNotPileUp) {
    TempDir scripts, settings, documents;
    scripts.write("swipes", swipes(5, 600));
    const std::string script = (scripts.path() / "swipes").string();
    const std::string thesis = "%PDF-1.7\n" + std::string(100 * 1024, 'x');
    documents.write("thesis.pdf", thesis);
    std::filesystem::create_symlink(documents.path() / "thesis.pdf", settings.path() / "top.ini");
    ASSERT_TRUE(finished(start_sim(settings, script, 5, 8000)));
    EXPECT_EQ(documents.read("thesis.pdf"), thesis);
    EXPECT_TRUE(std::filesystem::is_symlink(settings.path() / "top.ini.damaged"));
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(settings.path() / "top.ini")));
    const double best = top_of(settings).best3;
    EXPECT_GT(best, 0) << "the board's best was not saved";
    for (int start = 0; start < 6; ++start) {
        settings.write("top.ini", "[top]\n3X3=" + std::to_string(start) + "\n" + std::string(69 * 1024, ';') + "\n");
        ASSERT_TRUE(finished(start_sim(settings, script, 5, 8000)));
        EXPECT_EQ(top_of(settings).best3, best) << "start " << start << ": the board was not saved";
    }
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(settings.path()))
        if (e.path().filename().string().rfind("top.ini.damaged", 0) == 0) ++copies;
    EXPECT_EQ(copies, 3);
    int documents_left = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(documents.path())) ++documents_left;
    EXPECT_EQ(documents_left, 1);
}

}  // namespace
}  // namespace tf
