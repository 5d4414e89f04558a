// The settings folder by the XDG rules in hostile environments, and its lock
// between two processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sdl/data_folder.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using tf::sdl::choose_data_folder;
using tf::sdl::FolderLock;

using tf::test::TempDir;

// Twofold's (app/twofold_game.cpp); the backend takes them from the game.
constexpr std::string_view kSaveFolder = "Twofold/twofold";
// The tests below also spell this name out as "twofold.lock" when they look for the file or plant
// one, so a change here must be made there too.
constexpr std::string_view kLockFile = "twofold.lock";

TEST(DataFolder, FollowsTheXdgRulesAndNeverTheWorkingFolder) {
    TempDir tmp;
    const std::string home = (tmp.path() / "home").string();
    const std::string xdg = (tmp.path() / "xdg").string();
    fs::create_directories(home);
    std::ofstream(tmp.path() / "a-file") << "x";
    const std::string a_file = (tmp.path() / "a-file").string();
    // The two 200-letter parts are each within the 255 bytes Linux allows a name, but the last
    // part is not, and the whole runs past 4400 characters where a path may have 4096.
    const std::string too_long = tmp.path().string() + "/" + std::string(200, 'd') + "/" + std::string(200, 'd') + "/" +
                                 std::string(4000, 'e');
    const fs::path from_home = fs::path(home) / ".local/share/Twofold/twofold";
    const fs::path from_xdg = fs::path(xdg) / "Twofold/twofold";

    struct Case {
        const char* what;
        // An unset variable is nullopt and reaches choose_data_folder as a null pointer, as getenv
        // would give it; a variable set to nothing is "". The table needs both, since they are
        // different inputs with the same expected result.
        std::optional<std::string> xdg, home;
        fs::path want;            // empty: no folder
        const char* problem_has;  // part of the reason when there is none
    };
    // The /proc rows hold for root as well: the kernel lets nobody make folders there, whereas a
    // folder closed only by its mode would not stop root.
    const Case cases[] = {
        {"XDG_DATA_HOME unset: HOME's .local/share", std::nullopt, home, from_home, ""},
        {"XDG_DATA_HOME empty counts as unset", "", home, from_home, ""},
        {"relative XDG_DATA_HOME is ignored", "data", home, from_home, ""},
        {"relative XDG_DATA_HOME ./ is ignored", "./x", home, from_home, ""},
        {"absolute XDG_DATA_HOME wins over HOME", xdg, home, from_xdg, ""},
        {"XDG_DATA_HOME with dots is normalised", xdg + "/./sub/..", home, from_xdg, ""},
        {"XDG_DATA_HOME names a file", a_file, home, {}, "is not a folder"},
        {"XDG_DATA_HOME is /dev/null", "/dev/null", home, {}, "is not a folder"},
        {"XDG_DATA_HOME inside /proc", "/proc/twofold-nowhere", home, {}, "/proc/twofold-nowhere"},
        {"XDG_DATA_HOME far too long", too_long, home, {}, "too long"},
        {"HOME and XDG_DATA_HOME unset", std::nullopt, std::nullopt, {}, "HOME"},
        {"HOME empty", std::nullopt, "", {}, "HOME"},
        {"HOME relative", std::nullopt, "home", {}, "HOME"},
        {"HOME a file", std::nullopt, a_file, {}, "is not a folder"},
        {"HOME is /proc", std::nullopt, "/proc", {}, "/proc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Each case starts without the folders an earlier one made. Otherwise the is_directory
        // check below could pass on a leftover although this call made nothing.
        fs::remove_all(home + "/.local", ec);
        fs::remove_all(xdg, ec);
        const auto got =
            choose_data_folder(kSaveFolder, c.xdg ? c.xdg->c_str() : nullptr, c.home ? c.home->c_str() : nullptr);
        // Paths compare part by part as written, without asking the disk, so the row with
        // "/./sub/.." passes only if the dots are gone from the returned path. An empty want
        // equals an empty dir.
        EXPECT_EQ(got.dir, c.want) << got.problem;
        if (c.want.empty()) {
            // Searching for "" would succeed in any text, so a row without a folder must give a
            // non-empty problem_has.
            EXPECT_NE(got.problem.find(c.problem_has), std::string::npos) << got.problem;
        } else {
            EXPECT_EQ(got.problem, "");
            EXPECT_TRUE(fs::is_directory(c.want));
            EXPECT_TRUE(got.dir.is_absolute());
        }
    }
    // Nothing was made beside the test, in the folder it runs in.
    EXPECT_FALSE(fs::exists("Twofold"));
    EXPECT_FALSE(fs::exists("data"));
}

TEST(DataFolder, MakesMissingFoldersPrivateAndKeepsExistingOnes) {
    TempDir tmp;
    const fs::path home = tmp.path() / "home";
    // Only .local exists beforehand. Its mode is then set by chmod, because what
    // create_directories gives depends on the umask of whoever runs the test.
    fs::create_directories(home / ".local");
    ::chmod((home / ".local").c_str(), 0755);
    const auto got = choose_data_folder(kSaveFolder, nullptr, home.c_str());
    ASSERT_EQ(got.dir, home / ".local/share/Twofold/twofold") << got.problem;
    for (const fs::path& made : {home / ".local/share", home / ".local/share/Twofold", got.dir}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // The mask drops the file type and the set-id bits and leaves the nine permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    struct stat st {};
    ASSERT_EQ(::stat((home / ".local").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "an existing folder keeps its mode";
}

TEST(DataFolder, AFolderThatCannotBeWrittenIsNoFolder) {
    // Root writes into any folder, so as root the check runs in a child that
    // has become the unprivileged user "nobody".
    TempDir tmp;
    // dir is what base and kSaveFolder make together, so the whole path exists already and the
    // only obstacle is its mode, 0500: read and enter, but not write.
    const fs::path base = tmp.path() / "ro", dir = base / "Twofold" / "twofold";
    fs::create_directories(dir);
    ::chmod(tmp.path().c_str(), 0755);
    // As root the folders are handed to 65534, the user the child becomes. The child then owns
    // them, and it is the missing write bit that stops it, not a foreign owner.
    if (::geteuid() == 0) {
        for (const fs::path& p : {base, base / "Twofold", dir}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    ::chmod(dir.c_str(), 0500);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first: once the user id is dropped, the process may no longer
        // change its group. When not started as root, the first test is false and neither call is
        // made.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        // HOME is null, so there is nothing to fall back on. The child answers by exit status,
        // since a failed expectation in it would not reach the parent: 1 for a folder chosen, 2
        // for a reason without the path, 0 for the right refusal.
        const auto got = choose_data_folder(kSaveFolder, base.c_str(), nullptr);
        ::_exit(!got.dir.empty() ? 1 : got.problem.find(dir.string()) == std::string::npos ? 2 : 0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 1) << "an unwritable folder was chosen";
    EXPECT_NE(WEXITSTATUS(st), 2) << "the reason does not name the folder";
    EXPECT_NE(WEXITSTATUS(st), 3) << "could not become an unprivileged user";
    // Catches any status besides the three that have a message of their own above.
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

// The lock between processes: a child takes it and reports through its exit
// status, so the two holders are really two processes.
int lock_in_child(const fs::path& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit while lock is still alive, so its destructor never runs.
        // What frees the folder for the next caller is the end of the process alone.
        FolderLock lock(dir, kLockFile);
        ::_exit(static_cast<int>(lock.state()));
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for a state.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(FolderLock, OneProcessHoldsItUntilItEndsAndNoLockIsLeftBehind) {
    TempDir tmp;
    const int held = static_cast<int>(FolderLock::State::held), busy = static_cast<int>(FolderLock::State::busy);
    EXPECT_EQ(lock_in_child(tmp.path()), held) << "a free folder";
    EXPECT_EQ(lock_in_child(tmp.path()), held) << "a child that ended left no lock";
    {
        // Here the holder lives on and the lock is given up by the destructor at the closing
        // brace, the other way of release besides a process ending.
        FolderLock mine(tmp.path(), kLockFile);
        ASSERT_EQ(mine.state(), FolderLock::State::held) << mine.error();
        EXPECT_EQ(lock_in_child(tmp.path()), busy) << "held by this process";
        EXPECT_EQ(lock_in_child(tmp.path() / "other"), static_cast<int>(FolderLock::State::failed))
            << "a folder that is not there";
    }
    EXPECT_EQ(lock_in_child(tmp.path()), held) << "released when the holder went";

    // A killed holder leaves the lock file, but not the lock. The holder
    // says through a pipe once it has the lock, so no check races its start.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        FolderLock lock(tmp.path(), kLockFile);
        const char state = static_cast<char>(lock.state());
        if (::write(ready[1], &state, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = -1;
    // Blocks until the child has written its state. The parent closed its own write end first, so
    // a child that dies early gives end of file and a result of 0, not an endless wait.
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(state, held);
    EXPECT_EQ(lock_in_child(tmp.path()), busy);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The holder has been waited for and is gone. The file alone therefore says nothing about a
    // running game, and the next child must get the lock in spite of it.
    EXPECT_TRUE(fs::exists(tmp.path() / "twofold.lock"));
    EXPECT_EQ(lock_in_child(tmp.path()), held);
}

// A lock file left by another user (a run as root with the player's home, a
// shared folder of mode 2770): the player locks it read-only, and a second
// copy of the player's is still kept off.
TEST(FolderLock, ALockFileOfAnotherUserIsLockedReadOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a lock file of another user";
    TempDir tmp;
    // Open to everyone, so that user 65534 can work in the folder while the file root leaves there
    // stays closed to its writing.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 02777), 0);
    { FolderLock root_run(tmp.path(), kLockFile); }  // a run as root made it, mode 644
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        FolderLock lock(tmp.path(), kLockFile);
        const char state = static_cast<char>(lock.state());
        // Forked while lock is held, so the second copy competes with a living holder of the same
        // user.
        const pid_t second = ::fork();
        if (second == 0) ::_exit(static_cast<int>(FolderLock(tmp.path(), kLockFile).state()));
        int st = 0;
        ::waitpid(second, &st, 0);
        const char both[2] = {state, WIFEXITED(st) ? static_cast<char>(WEXITSTATUS(st)) : char(-1)};
        if (::write(ready[1], both, 2) != 2) ::_exit(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char states[2] = {-1, -1};
    // Both bytes come in one write. A child that gave up earlier leaves the pipe empty: the result
    // is then 0 and both states stay -1.
    EXPECT_EQ(::read(ready[0], states, 2), 2);
    ::close(ready[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(states[0], static_cast<char>(FolderLock::State::held)) << "the player's copy";
    EXPECT_EQ(states[1], static_cast<char>(FolderLock::State::busy)) << "a second copy of the player's";
}

TEST(FolderLock, ALockFileThatIsNoRegularFileIsRefused) {
    TempDir tmp;
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
    };
    // Opening a FIFO normally waits for the other end, which nobody opens here, so a lock that
    // waited would hang the test instead of failing it.
    const Case cases[] = {
        {"a symbolic link", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"a FIFO, which must not block", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = tmp.path() / c.what;
        fs::create_directory(dir);
        c.make(dir / "twofold.lock");
        FolderLock lock(dir, kLockFile);
        EXPECT_NE(lock.state(), FolderLock::State::held);
        // Busy would be wrong too, as it would report another running copy where there is none.
        EXPECT_NE(lock.state(), FolderLock::State::busy);
        EXPECT_NE(lock.error().find("twofold.lock"), std::string::npos) << lock.error();
    }
}

}  // namespace
