// The settings store against a hostile disk: files it cannot read, files of
// the wrong kind, huge files, links, modes, leftovers of killed writes, two
// stores on one folder, the writer thread, and a game without a folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "app/screens.hpp"
#include "store/disk.hpp"
#include "store/settings.hpp"
#include "tests/support/fixture.hpp"
#include "tests/support/files.hpp"

namespace tf {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

constexpr const char* kFourKeys = "[top]\none=512\n3X3=64\n[gold]\none=40\n[play]\nthree=7\n";

// Collects what a store says, so a test can count the messages.
struct Messages {
    std::vector<std::string> said;
    SettingsOptions options(SettingsMode mode = SettingsMode::Synchronous) {
        SettingsOptions o;
        o.mode = mode;
        o.report = [this](const std::string& m) { said.push_back(m); };
        return o;
    }
};

// Options for a store whose messages no test looks at.
SettingsOptions quiet(SettingsMode mode = SettingsMode::Synchronous) {
    SettingsOptions o;
    o.mode = mode;
    o.report = [](const std::string&) {};
    return o;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// Runs body as an unprivileged user (root ignores file modes): directly when
// the tests do not run as root, else in a child that gives up root for
// "nobody". body returns "" or what went wrong. Returns false when the
// machine allows neither.
bool run_unprivileged(const fs::path& dir, const std::function<std::string()>& body, std::string& error) {
    if (::geteuid() != 0) {
        error = body();
        return true;
    }
    constexpr uid_t kNobody = 65534;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string result;
        if (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
            ::setuid(kNobody) != 0) {
            ::_exit(77);
        }
        result = body();
        (void)!::write(pipe_fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
    error = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "the unprivileged child died";
    return true;
}

TEST(SettingsUnreadable, AFileWithoutReadPermissionIsNeverReplaced) {
    TempDir dir;
    std::string error;
    const bool ran = run_unprivileged(dir.path(), [&]() -> std::string {
        const fs::path top = dir.path() / "top.ini";
        { std::ofstream(top) << kFourKeys; }
        if (::chmod(top.c_str(), 0) != 0) return "chmod failed";
        if (::access(top.c_str(), R_OK) == 0) return "the file is still readable";
        Messages m;
        SettingsStore store(dir.path(), m.options());
        double best = -1;
        bool closed = true;
        for (int i = 0; i < 3; ++i) {
            IniFile f = store.open("top.ini");
            best = f.read("top", "3X3", -1);
            f.raise("top", "3X3", 100 + i);
            closed = f.close();
        }
        // What this run wrote is still seen in this run.
        const double in_run = store.open("top.ini").read("top", "3X3", -1);
        ::chmod(top.c_str(), 0600);
        const std::string after = tf::test::file_text(top);
        if (best != 101) return "read " + std::to_string(best) + ", not the run's own write";
        if (in_run != 102) return "the run's last write is not seen";
        if (closed) return "close() did not say the write was lost";
        if (after != kFourKeys) return "the file was changed: " + after;
        if (store.saving() || store.note().find("top.ini") == std::string::npos) return "no note: " + store.note();
        if (m.said.size() != 1) return "said " + std::to_string(m.said.size()) + " times";
        if (m.said[0].find("cannot be saved") == std::string::npos) return "said: " + m.said[0];
        return "";
    }, error);
    if (!ran) GTEST_SKIP() << "cannot give up root here (no setuid), so file modes cannot be tested";
    EXPECT_EQ(error, "");
}

// Anything but a regular file in place of a settings file: unreadable, never
// replaced, and opening it never blocks (a FIFO would hang a blocking open).
TEST(SettingsUnreadable, WhatIsNoRegularFileIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& dir)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }},
        {"socket",
         [](const fs::path& f, const fs::path&) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, f.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         }},
        {"link to a device", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); }},
        {"link to nothing", [](const fs::path& f, const fs::path& d) { fs::create_symlink(d / "gone.ini", f); }},
        {"link loop",
         [](const fs::path& f, const fs::path& d) {
             fs::create_symlink(d / "b.ini", f);
             fs::create_symlink(f, d / "b.ini");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "top.ini";
        c.make(file, dir.path());
        const struct stat before = stat_of(file);
        Messages m;
        {
            SettingsStore store(dir.path(), m.options());
            IniFile f = store.open("top.ini");
            EXPECT_EQ(f.read("gold", "one", -1), -1);
            f.add("gold", "one", 5);
            EXPECT_FALSE(f.close());
            EXPECT_EQ(store.open("top.ini").read("gold", "one", -1), 5);
            EXPECT_FALSE(store.saving());
        }
        const struct stat after = stat_of(file);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(m.said.size(), 1u);
        for (const std::string& name : names_in(dir.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A file far larger than the game writes is damaged: it reads as defaults, is
// set aside untouched, and the game goes on with a fresh file.
TEST(SettingsDamaged, AHugeFileIsSetAsideAndReadAsDefaults) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool damaged;
    };
    static const std::string head = "[gold]\none=9\n";
    const auto blank_lines = [](std::size_t n) {
        return [n](const fs::path& f) { std::ofstream(f, std::ios::binary) << head << std::string(n, '\n'); };
    };
    const Case cases[] = {
        {"10 MB of blank lines", blank_lines(10u << 20), true},
        {"100 MB of zero bytes",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::binary) << "[gold]\none=9\n";
             fs::resize_file(f, 100u << 20);
         },
         true},
        {"one byte over the bound", blank_lines(kMaxFileBytes - head.size() + 1), true},
        {"within the bound", blank_lines(kMaxFileBytes - head.size() - 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "top.ini";
        c.make(file);
        const auto size = fs::file_size(file);
        Messages m;
        SettingsStore store(dir.path(), m.options());
        {
            IniFile f = store.open("top.ini");
            EXPECT_EQ(f.read("gold", "one", 0), c.damaged ? 0 : 9);
            f.add("gold", "one", 1);
        }
        if (c.damaged) {
            ASSERT_TRUE(fs::exists(dir.path() / "top.ini.damaged"));
            EXPECT_EQ(fs::file_size(dir.path() / "top.ini.damaged"), size);
            EXPECT_EQ(dir.read("top.ini"), "[gold]\none=1\n");
            EXPECT_EQ(m.said.size(), 1u);
            EXPECT_TRUE(store.saving()) << "a damaged file set aside loses nothing more";
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "top.ini.damaged"));
            EXPECT_EQ(store.open("top.ini").read("gold", "one", 0), 10);
            EXPECT_TRUE(m.said.empty());
        }
    }
    {
        // Padded by hand to the bound: the game's write would take it past,
        // so it is set aside and the new file keeps the values, and every
        // later write is saved.
        TempDir dir;
        blank_lines(kMaxFileBytes - head.size())(dir.path() / "top.ini");
        Messages m;
        SettingsStore store(dir.path(), m.options());
        EXPECT_EQ(store.open("top.ini").read("gold", "one", 0), 9);
        store.open("top.ini").write("top", "one", 5);
        EXPECT_EQ(dir.read("top.ini"), "[gold]\none=9\n[top]\none=5\n");
        EXPECT_EQ(fs::file_size(dir.path() / "top.ini.damaged"), kMaxFileBytes);
        store.open("top.ini").add("gold", "one", 1);
        EXPECT_EQ(IniFile(dir.path() / "top.ini").read("gold", "one", 0), 10);
        EXPECT_TRUE(store.saving()) << store.note();
        EXPECT_EQ(m.said.size(), 1u);
    }
    // A second damaged file does not take the place of the first one set aside.
    TempDir dir;
    dir.write("type.ini.damaged", "older");
    blank_lines(1u << 20)(dir.path() / "type.ini");
    SettingsStore store(dir.path(), quiet());
    EXPECT_EQ(store.open("type.ini").read("gold", "one", 0), 0);
    EXPECT_EQ(dir.read("type.ini.damaged"), "older");
    EXPECT_TRUE(fs::exists(dir.path() / "type.ini.damaged1"));
}

// One hundred starts, each with a huge file: the newest three copies stay,
// and saving never stops because of the older ones.
TEST(SettingsDamaged, AtMostTheThreeNewestCopiesAreKept) {
    TempDir dir;
    for (int n = 1; n < 100; ++n) dir.write("top.ini.damaged" + std::to_string(n), "left by an older build");
    for (int start = 0; start < 100; ++start) {
        std::ofstream(dir.path() / "top.ini", std::ios::binary) << "[gold]\none=" << start << "\n"
                                                                << std::string(kMaxFileBytes, '\n');
        Messages m;
        SettingsStore store(dir.path(), m.options());
        store.open("top.ini").add("gold", "one", 1);
        ASSERT_TRUE(store.saving()) << "start " << start << ": " << store.note();
        ASSERT_EQ(dir.read("top.ini"), "[gold]\none=1\n");
    }
    std::set<std::string> copies;
    for (const std::string& name : names_in(dir.path()))
        if (name != "top.ini") copies.insert(name);
    ASSERT_EQ(copies.size(), 3u);
    // The last three starts' files, by what they held.
    std::set<std::string> held;
    for (const std::string& name : copies) held.insert(dir.read(name).substr(0, 14));
    EXPECT_EQ(held, (std::set<std::string>{"[gold]\none=97\n", "[gold]\none=98\n", "[gold]\none=99\n"}));
}

// A settings file that is a link to a large file elsewhere (a document of
// the player's): the link is set aside in the folder, and what it leads to
// is never renamed, moved, changed or removed.
TEST(SettingsLinks, ALinkToAHugeFileIsSetAsideAndItsTargetIsNeverTouched) {
    for (SettingsMode mode : {SettingsMode::Synchronous, SettingsMode::Background}) {
        SCOPED_TRACE(mode == SettingsMode::Background ? "background" : "synchronous");
        TempDir dir, documents;
        const fs::path thesis = documents.path() / "thesis.pdf";
        const std::string pdf = "%PDF-1.7\n" + std::string(100 * 1024, 'x');
        std::ofstream(thesis, std::ios::binary) << pdf;
        fs::create_symlink(thesis, dir.path() / "top.ini");
        const struct stat before = stat_of(thesis);
        for (int start = 0; start < 5; ++start) {
            Messages m;
            SettingsStore store(dir.path(), m.options(mode));
            IniFile f = store.open("top.ini");
            f.raise("top", "3X3", 60 + start);
            f.close();
            store.flush();
            EXPECT_TRUE(store.saving()) << store.note();
        }
        EXPECT_EQ(names_in(documents.path()), std::set<std::string>{"thesis.pdf"});
        EXPECT_EQ(tf::test::file_text(thesis), pdf);
        EXPECT_EQ(stat_of(thesis).st_ino, before.st_ino);
        EXPECT_TRUE(fs::is_symlink(dir.path() / "top.ini.damaged"));
        EXPECT_EQ(fs::read_symlink(dir.path() / "top.ini.damaged"), thesis);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "top.ini")));
        EXPECT_EQ(IniFile(dir.path() / "top.ini").read("top", "3X3", 0), 64);
    }
}

TEST(SettingsLinks, AWriteGoesThroughTheLinkAndKeepsTheMode) {
    struct Case {
        const char* name;
        mode_t mode;
        bool linked;
    };
    const Case cases[] = {
        {"private file", 0600, false},
        {"group-readable file", 0640, false},
        {"linked file in another folder", 0604, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, elsewhere;
        const fs::path real = c.linked ? elsewhere.path() / "mine.ini" : dir.path() / "top.ini";
        { std::ofstream(real) << kFourKeys; }
        ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
        if (c.linked) {
            fs::create_symlink(real, dir.path() / "top.ini");
            // Left by a write killed earlier, beside the target; the
            // player's other files there stay.
            std::ofstream(elsewhere.path() / "mine.ini.tmp77-0") << "[top]\n";
            std::ofstream(elsewhere.path() / "mine.ini.tmp.notes") << "mine";
        }
        {
            SettingsStore store(dir.path(), quiet());
            IniFile f = store.open("top.ini");
            EXPECT_EQ(f.read("top", "one", 0), 512);
            f.raise("top", "one", 1024);
            EXPECT_TRUE(f.close());
        }
        EXPECT_EQ(stat_of(real).st_mode & 07777, c.mode);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
        EXPECT_EQ(IniFile(real).read("top", "one", 0), 1024);
        EXPECT_EQ(IniFile(real).read("gold", "one", 0), 40);
        if (c.linked) {
            EXPECT_TRUE(fs::is_symlink(dir.path() / "top.ini")) << "the link was replaced by a file";
            EXPECT_EQ(names_in(elsewhere.path()), (std::set<std::string>{"mine.ini", "mine.ini.tmp.notes"}));
        }
        for (const std::string& name : names_in(dir.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A link is followed only when it and what it leads to are the player's
// own: one of another user is unusable, never written, and the game plays
// on with its note. (Made with chown: needs root; the tests run as root in CI.)
TEST(SettingsLinks, ALinkOfAnotherUserOrToAnotherUsersFileIsNeverWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user can be made only as root";
    constexpr uid_t kOther = 65534;
    for (bool link_of_other : {true, false}) {
        SCOPED_TRACE(link_of_other ? "a link made by another user" : "a link to another user's file");
        TempDir dir, elsewhere;
        const fs::path victim = elsewhere.path() / "private.ini";
        { std::ofstream(victim) << kFourKeys; }
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        fs::create_symlink(victim, dir.path() / "top.ini");
        if (link_of_other) ASSERT_EQ(::lchown((dir.path() / "top.ini").c_str(), kOther, kOther), 0);
        else ASSERT_EQ(::chown(victim.c_str(), kOther, kOther), 0);
        for (SettingsMode mode : {SettingsMode::Synchronous, SettingsMode::Background}) {
            Messages m;
            SettingsStore store(dir.path(), m.options(mode));
            IniFile f = store.open("top.ini");
            EXPECT_EQ(f.read("top", "one", -1), -1) << "read through the link";
            f.raise("top", "one", 9999);
            f.close();
            store.flush();
            EXPECT_FALSE(store.saving());
            EXPECT_NE(store.note().find("another user"), std::string::npos) << store.note();
            EXPECT_EQ(store.open("top.ini").read("top", "one", -1), 9999) << "the run still sees its own writes";
        }
        EXPECT_EQ(tf::test::file_text(victim), kFourKeys);
        EXPECT_TRUE(fs::is_symlink(dir.path() / "top.ini"));
    }
}

// Where the file system has no locks: a settings.lock left by a process
// whose number is alive but names another process now (a reused number, or
// in a container this very process), or left before the machine started
// again, is stale; one of the live process that made it is not.
TEST(SettingsLockFile, ALiveNumberHoldsTheLockOnlyForTheProcessThatMadeIt) {
    TempDir dir;
    const fs::path lock = dir.path() / disk::kLockFileName;
    // A live process of the machine that is not this one: a child of ours.
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const auto with = [](std::string line, int field, const std::string& value) {
        std::istringstream in(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
        words.at(static_cast<std::size_t>(field)) = value;
        std::string out;
        for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
        return out + "\n";
    };
    const std::string child_line = disk::WriteLock::owner_line(child);
    const std::string own_line = disk::WriteLock::owner_line(::getpid());
    const std::string older_line = child_line.substr(0, child_line.find(' ', child_line.find(' ') + 1)) + "\n";
    struct Case {
        const char* name;
        std::string text;
        bool old;  // its time two minutes ago
        bool stale;
    };
    const Case cases[] = {
        {"a live process that made it", child_line, false, false},
        {"this process, that made it", own_line, false, false},
        {"a live process that made it, two minutes ago", child_line, true, false},
        {"a live number, another start", with(child_line, 2, "1"), false, true},
        {"this process's number, another start", with(own_line, 2, "1"), false, true},
        {"a live number, another boot", with(child_line, 3, "00000000-0000-0000-0000-000000000000"), false, true},
        {"a number no process has", with(child_line, 0, "2147483646"), false, true},
        {"an older build's (no start time), live, fresh", older_line, false, false},
        {"an older build's, live, two minutes old", older_line, true, true},
        {"another machine's, fresh", with(child_line, 1, "elsewhere"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        dir.write(disk::kLockFileName, c.text);
        if (c.old) {
            const timeval then[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(::utimes(lock.c_str(), then), 0);
        }
        EXPECT_EQ(disk::WriteLock::stale(lock), c.stale);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// A copy of the game that holds the folder's write lock all along (its disk
// is slow): the write is not made without the lock, the menu's note says
// saving waits, and the change is written once the lock is free.
TEST(SettingsLockFile, AWriteNeverGoesAheadWithoutTheLock) {
    TempDir dir;
    dir.write("top.ini", "[gold]\none=10\n");
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Messages m;
    SettingsStore store(dir.path(), m.options(SettingsMode::Background));
    store.open("top.ini").add("gold", "one", 5);
    for (int i = 0; i < 400 && store.shown_problem() != SettingsProblem::Waiting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store.shown_problem(), SettingsProblem::Waiting);
    EXPECT_TRUE(store.saving()) << "nothing is lost while it waits";
    EXPECT_EQ(dir.read("top.ini"), "[gold]\none=10\n");
    store.open("top.ini").add("gold", "one", 2);  // kept beside the first
    ::close(held);
    for (int i = 0; i < 300 && dir.read("top.ini") != "[gold]\none=17\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dir.read("top.ini"), "[gold]\none=17\n");
    for (int i = 0; i < 100 && store.shown_problem(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store.shown_problem(), std::nullopt);
    ASSERT_EQ(m.said.size(), 1u);
    EXPECT_NE(m.said[0].find("another copy"), std::string::npos) << m.said[0];
}

// The settings folder removed while the game runs: made again at the next
// write, the player's alone, and the store says so (the desktop takes its
// folder lock again).
TEST(SettingsFolder, AFolderRemovedMidGameIsMadeAgainPrivate) {
    TempDir dir;
    const fs::path folder = dir.path() / "share" / "twofold";
    fs::create_directories(folder);
    int made = 0;
    SettingsOptions o = quiet();
    o.folder_made = [&] { ++made; };
    const mode_t old_mask = ::umask(022);
    SettingsStore store(folder, o);
    store.open("music.ini").write("music", "bgm", 2);
    EXPECT_EQ(made, 0);
    fs::remove_all(dir.path() / "share");
    store.open("top.ini").add("gold", "one", 3);
    ::umask(old_mask);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(tf::test::file_text(folder / "top.ini"), "[gold]\none=3\n");
    EXPECT_EQ(stat_of(folder).st_mode & 0777, 0700u);
    EXPECT_EQ(stat_of(folder.parent_path()).st_mode & 0777, 0700u);
    EXPECT_TRUE(store.saving()) << store.note();
}

TEST(SettingsTemporaries, KilledWritesLeftoversGoAtTheNextStart) {
    TempDir dir;
    dir.write("top.ini", kFourKeys);
    dir.write("top.ini.tmp4242", "[top]\none=");        // an older build's name
    dir.write("type.ini.tmp17-3", "[type]\n");          // no type.ini at all
    dir.write("music.ini.tmp9-0", "[music]\nbgm=1\n");  // being written by a live copy
    dir.write("music.ini", "[music]\nbgm=2\n");
    dir.write("notes.tmp", "the player's own file");
    dir.write("top.ini.tmp.old", "the player's own copy");
    dir.write("abc.tmp5", "another program's file");
    dir.write("top.ini.damaged", "set aside earlier");
    const std::set<std::string> all = names_in(dir.path());
    // A copy of the game writing holds the folder's write lock: its
    // temporary files stay, and every other one with them until it is done.
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    { SettingsStore store(dir.path(), quiet()); }
    EXPECT_EQ(names_in(dir.path()), all);
    ::close(held);
    { SettingsStore store(dir.path(), quiet()); }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"top.ini", "music.ini", "notes.tmp", "top.ini.tmp.old",
                                                           "abc.tmp5", "top.ini.damaged"}));
    EXPECT_EQ(dir.read("top.ini"), kFourKeys);
    // The background store cleans on its writer thread, before its first write.
    dir.write("music.ini.tmp9-0", "[music]\nbgm=1\n");
    {
        SettingsStore store(dir.path(), quiet(SettingsMode::Background));
        store.open("music.ini").write("music", "bgm", 3);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "music.ini.tmp9-0"));
    EXPECT_EQ(dir.read("music.ini"), "[music]\nbgm=3\n");
}

// Two copies of the game on one folder: each store's writes are replayed on
// the file as the other left it, so neither lowers a best or loses coins.
TEST(SettingsTwoStores, NeitherLowersABestNorLosesCoins) {
    for (SettingsMode mode : {SettingsMode::Synchronous, SettingsMode::Background}) {
        SCOPED_TRACE(mode == SettingsMode::Background ? "background" : "synchronous");
        TempDir dir;
        dir.write("top.ini", "[top]\none=100\n[gold]\none=10\n");
        {
            SettingsStore a(dir.path(), quiet(mode));
            SettingsStore b(dir.path(), quiet(mode));
            // Both read before either writes, as two running games do.
            EXPECT_EQ(a.open("top.ini").read("top", "one", 0), 100);
            EXPECT_EQ(b.open("top.ini").read("top", "one", 0), 100);
            {
                IniFile f = b.open("top.ini");
                f.raise("top", "one", 900);
                EXPECT_EQ(f.add("gold", "one", 7), 17);
            }
            b.flush();
            {
                IniFile f = a.open("top.ini");
                f.raise("top", "one", 300);  // above what a read, below what b stored
                f.raise("play", "two", 50);
                f.add("gold", "one", 5);
            }
            a.flush();
        }
        const IniFile f(dir.path() / "top.ini");
        EXPECT_EQ(f.read("top", "one", 0), 900);
        EXPECT_EQ(f.read("play", "two", 0), 50);
        EXPECT_EQ(f.read("gold", "one", 0), 22);
    }
}

TEST(SettingsWriter, ReadsSeeWritesAtOnceAndTheDiskGetsThemInOrder) {
    TempDir dir;
    std::vector<std::string> seen;  // top.ini as the disk held it after each replace
    std::mutex seen_m;
    SettingsOptions o;
    o.mode = SettingsMode::Background;
    o.persisted = [&](const std::string& name) {
        std::lock_guard lock(seen_m);
        seen.push_back(name + ":" + dir.read(name));
    };
    {
        SettingsStore store(dir.path(), o);
        for (int i = 1; i <= 200; ++i) {
            IniFile f = store.open("top.ini");
            EXPECT_EQ(f.read("top", "one", 0), i - 1);
            f.raise("top", "one", i);
            f.write("top", "two", i);  // written together with "one" or not at all
        }
        store.open("music.ini").write("music", "bgm", 4);
        EXPECT_EQ(store.open("top.ini").read("top", "one", 0), 200);
        store.flush();
        EXPECT_EQ(dir.read("top.ini"), "[top]\none=200\ntwo=200\n");
        store.open("type.ini").write("type", "type", 2);
    }  // the end waits for the writer
    EXPECT_EQ(dir.read("type.ini"), "[type]\ntype=2\n");
    // Writes of one file were coalesced, each replace whole and in order.
    int last = 0, top_writes = 0;
    for (const std::string& s : seen) {
        if (s.rfind("top.ini:", 0) != 0) continue;
        ++top_writes;
        int one = 0, two = 0;
        ASSERT_EQ(std::sscanf(s.c_str(), "top.ini:[top]\none=%d\ntwo=%d\n", &one, &two), 2) << s;
        EXPECT_EQ(one, two) << s;
        EXPECT_GT(one, last) << s;
        last = one;
    }
    EXPECT_EQ(last, 200);
    EXPECT_LT(top_writes, 200) << "writes of one file are not coalesced";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "music.ini:[music]\nbgm=4\n"), 1);
}

// What a browser needs: a synchronous store that calls back after each write.
TEST(SettingsWriter, ASynchronousStoreCallsBackAfterEachCompletedWrite) {
    TempDir dir;
    std::vector<std::string> persisted;
    SettingsOptions o;
    o.persisted = [&](const std::string& name) { persisted.push_back(name + ":" + dir.read(name)); };
    SettingsStore store(dir.path(), o);
    store.open("type.ini").write("type", "type", 1);
    { IniFile f = store.open("top.ini"); }  // no write, no callback
    store.open("top.ini").write("gold", "one", 3);
    EXPECT_EQ(persisted, (std::vector<std::string>{"type.ini:[type]\ntype=1\n", "top.ini:[gold]\none=3\n"}));
}

// A write that failed is kept and goes to the disk with the next write of
// the file that succeeds, or at the store's end.
TEST(SettingsWriter, AFailedWriteIsRetriedWithTheNextOne) {
    for (SettingsMode mode : {SettingsMode::Synchronous, SettingsMode::Background}) {
        SCOPED_TRACE(mode == SettingsMode::Background ? "background" : "synchronous");
        for (bool another_write : {true, false}) {
            SCOPED_TRACE(another_write ? "retried with the next write" : "retried at the end");
            TempDir dir;
            dir.write("game", "a file where the folder should be");
            Messages m;
            {
                SettingsStore store(dir.path() / "game", m.options(mode));
                {
                    IniFile f = store.open("top.ini");
                    f.add("gold", "one", 5);
                    f.raise("top", "one", 80);
                }
                store.flush();
                EXPECT_FALSE(store.saving());
                fs::remove(dir.path() / "game");
                if (another_write) {
                    store.open("top.ini").add("gold", "one", 2);
                    store.flush();
                    EXPECT_EQ(tf::test::file_text(dir.path() / "game" / "top.ini"), "[gold]\none=7\n[top]\none=80\n");
                }
            }
            EXPECT_EQ(tf::test::file_text(dir.path() / "game" / "top.ini"),
                      another_write ? "[gold]\none=7\n[top]\none=80\n" : "[gold]\none=5\n[top]\none=80\n");
            EXPECT_EQ(m.said.size(), 1u);
        }
    }
}

// Hundreds of changes kept while the file cannot be written (the folder is
// a file), begun before the real file could be read: once it can, each is
// replayed on it, folded, and nothing of the record is lost.
TEST(SettingsWriter, ManyChangesKeptThroughFailuresLoseNothing) {
    for (SettingsMode mode : {SettingsMode::Synchronous, SettingsMode::Background}) {
        SCOPED_TRACE(mode == SettingsMode::Background ? "background" : "synchronous");
        TempDir dir;
        dir.write("game", "a file where the folder should be");
        {
            SettingsStore store(dir.path() / "game", quiet(mode));
            for (int i = 0; i < 300; ++i) {
                IniFile f = store.open("top.ini");
                f.raise("top", "3X3", 60 + i % 9);
                f.raise("top", "one", 4000 + i);
                if (i % 2 == 0) f.add("gold", "one", 1);
                if (i == 150) f.write("type", "note", 1);
                if (i == 200) f.write("type", "note", 2);
            }
            store.flush();
            EXPECT_FALSE(store.saving());
            // The player's record comes back in its place.
            fs::remove(dir.path() / "game");
            fs::create_directory(dir.path() / "game");
            std::ofstream(dir.path() / "game" / "top.ini") << "[top]\n3X3=5000\none=90000\n[gold]\none=97\n";
        }  // the end gives the kept changes their last try
        const IniFile f(dir.path() / "game" / "top.ini");
        EXPECT_EQ(f.read("top", "3X3", 0), 5000);
        EXPECT_EQ(f.read("top", "one", 0), 90000);
        EXPECT_EQ(f.read("gold", "one", 0), 97 + 150);
        EXPECT_EQ(f.read("type", "note", 0), 2);
    }
}

// The writer tries a failed file again on its own, and the note goes once
// the files are saved again.
TEST(SettingsWriter, AFailedFileIsRetriedUntilItIsWrittenAndTheNoteClears) {
    TempDir dir;
    dir.write("game", "a file where the folder should be");
    Messages m;
    SettingsStore store(dir.path() / "game", m.options(SettingsMode::Background));
    {
        IniFile f = store.open("top.ini");
        f.raise("top", "3X3", 80);
    }
    store.flush();
    EXPECT_FALSE(store.saving());
    EXPECT_EQ(store.shown_problem(), SettingsProblem::Lost);
    fs::remove(dir.path() / "game");
    // No further write of this run: the writer's own retry saves it.
    for (int i = 0; i < 200 && !fs::exists(dir.path() / "game" / "top.ini"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tf::test::file_text(dir.path() / "game" / "top.ini"), "[top]\n3X3=80\n");
    for (int i = 0; i < 50 && !store.saving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(store.saving()) << store.note();
    EXPECT_EQ(store.shown_problem(), std::nullopt);
    EXPECT_EQ(m.said.size(), 1u);
}

TEST(SettingsNoFolder, PlaysWithoutSavingAndSaysSoOnce) {
    TempDir cwd;
    const fs::path old = fs::current_path();
    fs::current_path(cwd.path());
    Messages m;
    {
        auto store = SettingsStore::without_folder("no data folder: HOME is not set", m.options());
        EXPECT_FALSE(store->saving());
        EXPECT_NE(store->note().find("HOME is not set"), std::string::npos);
        for (int i = 0; i < 3; ++i) {
            IniFile f = store->open("top.ini");
            f.add("gold", "one", 4);
            f.close();
        }
        EXPECT_EQ(store->open("top.ini").read("gold", "one", 0), 12);
    }
    fs::current_path(old);
    EXPECT_TRUE(names_in(cwd.path()).empty());
    ASSERT_EQ(m.said.size(), 1u);
    EXPECT_NE(m.said[0].find("cannot be saved"), std::string::npos);
}

// The game's own call sites through the runtime's store.
TEST(SettingsNoFolder, TheGameShowsWhyThroughItsRuntime) {
    test::Game g;
    EXPECT_EQ(settings_note(g.rt()), "");
    Services s;
    s.settings = SettingsStore::without_folder("no data folder", quiet());
    Runtime rt(std::move(s));
    open_settings(rt, "top.ini").write("gold", "one", 3);
    EXPECT_EQ(open_settings(rt, "top.ini").read("gold", "one", 0), 3);
    EXPECT_NE(settings_note(rt).find("no data folder"), std::string::npos);
}

// A storage that writes down every call and hands it to a real store.
struct RecordingStorage : Storage {
    explicit RecordingStorage(const fs::path& folder) : store(folder, quiet()) {}
    SettingsStore store;
    std::vector<std::string> calls;
    std::string read(std::string_view file) override {
        calls.push_back("read " + std::string(file));
        return store.read(file);
    }
    bool replace(std::string_view file, std::vector<StorageChange> changes) override {
        static const char* const kinds[] = {"set", "raise", "add"};
        for (const StorageChange& c : changes)
            calls.push_back("replace " + std::string(file) + " " + kinds[static_cast<int>(c.kind)] + " " + c.section +
                            "/" + c.key);
        return store.replace(file, std::move(changes));
    }
    void flush() override { store.flush(); }
    bool saving() const override { return store.saving(); }
    std::string note() const override { return store.note(); }
    std::optional<StorageProblem> shown_problem() const override { return store.shown_problem(); }
};

// Every settings access of the game goes through the runtime's storage: a
// scripted run (random taps and swipes over every screen) with a recording
// storage around a store in one folder plays frame for frame as the same run
// with the store alone in another, leaves the same files, and touches the
// runtime's own settings folder (empty) never.
TEST(SettingsStorage, ARecordingStorageSeesEveryAccessOfAScriptedRun) {
    const std::pair<const char*, const char*> files[] = {
        {"type.ini", "[type]\ntype=2\ntype1=2\ntype2=1\nplay=0\n"},
        {"top.ini", "[top]\none=64\n3X3=32\n[gold]\none=50\n"},
        {"music.ini", "[music]\nbgm=3\n"},
    };
    TempDir plain, recorded, bypass;
    for (const auto& [name, text] : files) {
        plain.write(name, text);
        recorded.write(name, text);
    }
    const auto runtime = [](std::shared_ptr<Storage> storage, const fs::path& folder) {
        Services s = test::services(7);
        s.settings = std::move(storage);
        s.settings_dir = folder;
        s.sprites = SpriteBook::load(default_asset_dir() / "sprites.manifest");
        auto rt = std::make_unique<Runtime>(std::move(s));
        start_game(*rt);
        return rt;
    };
    auto recording = std::make_shared<RecordingStorage>(recorded.path());
    auto a = runtime(std::make_shared<SettingsStore>(plain.path(), quiet()), plain.path());
    auto b = runtime(recording, bypass.path());
    std::mt19937 gen(3);
    Input in;
    int held = 0;
    for (int frame = 0; frame < 30000; ++frame) {
        in.pointer.pressed = in.pointer.released = false;
        if (held > 0 && --held == 0) {
            in.pointer.released = true;
            in.pointer.down = false;
            in.pointer.x = std::uniform_real_distribution<double>(0, 640)(gen);
            in.pointer.y = std::uniform_real_distribution<double>(0, 1136)(gen);
        } else if (held == 0 && gen() % 20 == 0) {
            in.pointer.pressed = in.pointer.down = true;
            in.pointer.x = in.pointer.press_x = std::uniform_real_distribution<double>(0, 640)(gen);
            in.pointer.y = in.pointer.press_y = std::uniform_real_distribution<double>(0, 1136)(gen);
            held = 1 + static_cast<int>(gen() % 3);
        }
        const FrameOutput& fa = a->step(in);
        ASSERT_EQ(fa, b->step(in)) << "frame " << frame;
    }
    for (const auto& [name, text] : files) EXPECT_EQ(recorded.read(name), plain.read(name)) << name;
    EXPECT_TRUE(names_in(bypass.path()).empty());
    // The run read and wrote every file, so the comparison means something.
    for (const char* call : {"read type.ini", "read top.ini", "read music.ini", "replace type.ini set type/type",
                             "replace top.ini add gold/one", "replace music.ini set music/bgm"})
        EXPECT_NE(std::find(recording->calls.begin(), recording->calls.end(), call), recording->calls.end()) << call;
}

}  // namespace
}  // namespace tf
