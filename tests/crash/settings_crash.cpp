// twofold-settings-crash: the settings store under SIGKILL and under two
// running copies of the game.
//
//   twofold-settings-crash kill KILLS [SEED]
//       A child writes the three settings files in a loop through the real
//       store (every other child with the writer thread) and is killed at a
//       random moment, KILLS times. After each kill every file must read
//       back whole, as before or after the last completed write, and no best
//       or coin count may have gone down.
//   twofold-settings-crash race PAIRS ROUNDS [SEED]
//       Two processes on one folder raise the same best scores and add coins
//       at the same time, PAIRS times; the file must end with the highest best
//       either raised and every coin either added.
//   twofold-settings-crash stalelock
//       Where flock fails (run it with the fault shim's TWOFOLD_FAULT_NO_FLOCK):
//       a settings.lock naming a live process that did not make it (a reused
//       number: another process, or this very one) is stale, and a write
//       goes ahead at once; one naming the live process that made it holds
//       the write back, which is kept and written once that lock goes.
//   twofold-settings-crash write DIR
//       One write of top.ini in DIR (for tracing the system calls of a write).
//
// Prints its figures and exits 0, or names the first broken promise and
// exits 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/disk.hpp"
#include "store/settings.hpp"
#include "tests/support/files.hpp"

namespace fs = std::filesystem;
using tf::IniDocument;
using tf::IniFile;
using tf::SettingsMode;
using tf::SettingsOptions;
using tf::SettingsStore;

namespace {

const char* g_self = nullptr;
unsigned g_seed = 1;  // named in a failure, so the run can be repeated

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "twofold-settings-crash: FAILED (seed %u): %s\n", g_seed, why.c_str());
    std::exit(1);
}

fs::path make_temp_dir() {
    std::string t = (fs::temp_directory_path() / "twofold-crash-XXXXXX").string();
    if (!::mkdtemp(t.data())) fail("mkdtemp");
    return t;
}

// Lines of padding at the top of each file: a write that was cut short
// would lose some of them.
std::string padding(const std::string& file) {
    std::string out;
    for (int i = 0; i < 40; ++i)
        out += "; " + file + " line " + std::to_string(i) + " of a comment the player wrote, kept on every write\n";
    return out;
}

const char* const kFiles[] = {"type.ini", "top.ini", "music.ini"};

// The key that counts the completed accesses of each file.
std::pair<const char*, const char*> counter_key(const std::string& file) {
    if (file == "type.ini") return {"type", "type"};
    if (file == "top.ini") return {"play", "two"};
    return {"music", "bgm"};
}

double counter_of(const std::string& file, const IniDocument& d) {
    const auto [section, key] = counter_key(file);
    return d.get(section, key).value_or(0);
}

void say(int fd, const char* what, const std::string& file, double n) {
    char line[128];
    const int len = std::snprintf(line, sizeof line, "%s %s %.0f\n", what, file.c_str(), n);
    for (int done = 0; done < len;) {
        const ssize_t w = ::write(fd, line + done, static_cast<std::size_t>(len - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<int>(w);
    }
}

// --- the child that is killed ------------------------------------------------

int child(const fs::path& dir, SettingsMode mode, int fd) {
    SettingsOptions o;
    o.mode = mode;
    // After each completed replace, the number the disk now holds.
    o.persisted = [&](const std::string& name) {
        say(fd, "C", name, counter_of(name, IniDocument::parse(tf::test::file_text(dir / name))));
    };
    SettingsStore store(dir, o);
    double t = store.open("type.ini").read("type", "type", 0);
    double p = store.open("top.ini").read("play", "two", 0);
    double m = store.open("music.ini").read("music", "bgm", 0);
    for (;;) {
        ++t;
        say(fd, "I", "type.ini", t);
        {
            IniFile f = store.open("type.ini");
            f.write("type", "type", t);
            f.write("type", "type1", t);
            f.write("type", "type2", t);
            f.write("type", "play", t);
        }
        ++p;
        say(fd, "I", "top.ini", p);
        {
            IniFile f = store.open("top.ini");
            f.raise("top", "one", p);
            f.raise("top", "3X3", p - 1);
            f.raise("top", "3X3", std::floor(p / 2));  // below the best stored: must not lower it
            f.add("gold", "one", 1);
            f.write("play", "two", p);
        }
        ++m;
        say(fd, "I", "music.ini", m);
        store.open("music.ini").write("music", "bgm", m);
        if (mode == SettingsMode::Background) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// --- the parent that kills -----------------------------------------------------

struct Known {
    double counter = 0;  // play/two, type, bgm as last verified
    double best = 0, best3 = 0, coins = 0;
};

// Reads what the child said so far; blocks up to timeout_ms for more.
void drain(int fd, std::string& buffer, std::map<std::string, double>& issued,
           std::map<std::string, double>& completed, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        buffer.append(buf, static_cast<std::size_t>(n));
        timeout_ms = 0;
    }
    std::size_t at;
    while ((at = buffer.find('\n')) != std::string::npos) {
        char what = 0;
        char file[32] = {0};
        double n = 0;
        if (std::sscanf(buffer.substr(0, at).c_str(), "%c %31s %lf", &what, file, &n) == 3) {
            auto& m = what == 'I' ? issued : completed;
            m[file] = std::max(m[file], n);
        }
        buffer.erase(0, at + 1);
    }
}

void check_files(const fs::path& dir, std::map<std::string, Known>& known, std::map<std::string, double>& issued,
                 std::map<std::string, double>& completed, int kill) {
    for (const std::string file : kFiles) {
        const std::string where = "kill " + std::to_string(kill) + ", " + file + ": ";
        const std::string text = tf::test::file_text(dir / file);
        if (text.rfind(padding(file), 0) != 0 || text.empty() || text.back() != '\n')
            fail(where + "not whole:\n" + text);
        const IniDocument d = IniDocument::parse(text);
        // What the real store reads, too.
        const auto [section, key] = counter_key(file);
        if (IniFile(dir / file).read(section, key, 0) != counter_of(file, d)) fail(where + "the store reads another value");
        Known& k = known[file];
        const double n = counter_of(file, d);
        // As after the last completed write, or after a later one whose report
        // the kill cut off; never one that was not made yet.
        const double low = std::max(k.counter, completed[file]);
        const double high = std::max(k.counter, issued[file]);
        if (n < low || n > high)
            fail(where + "holds " + std::to_string(n) + ", expected " + std::to_string(low) + " to " +
                 std::to_string(high));
        if (file == "type.ini") {
            for (const char* part : {"type1", "type2", "play"})
                if (d.get("type", part).value_or(0) != n) fail(where + "written in part: " + part);
        }
        if (file == "top.ini") {
            const double best = d.get("top", "one").value_or(0);
            const double best3 = d.get("top", "3X3").value_or(0);
            const double coins = d.get("gold", "one").value_or(0);
            if (best < k.best || best3 < k.best3 || coins < k.coins) fail(where + "a best or the coins went down");
            // One coin per access: the coins count the accesses as play/two does.
            if (coins - k.coins != n - k.counter) fail(where + "coins and accesses disagree");
            if (best != std::max(k.best, n) || best3 != std::max(k.best3, std::max(0.0, n - 1)))
                fail(where + "best not raised");
            k.best = best;
            k.best3 = best3;
            k.coins = coins;
        }
        k.counter = n;
    }
}

int count_temporaries(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Temporary files, and the lock files of a file system without locks.
        if (name.find(".tmp") != std::string::npos || name.rfind("settings.lock", 0) == 0) ++n;
    }
    return n;
}

int kill_campaign(int kills, unsigned seed) {
    g_seed = seed;
    const fs::path dir = make_temp_dir();
    for (const std::string file : kFiles) {
        std::ofstream(dir / file, std::ios::binary) << padding(file);
    }
    std::mt19937 rng(seed);
    std::map<std::string, Known> known;
    int left_temporaries = 0, most_temporaries = 0, killed_writing = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const SettingsMode mode = kill % 2 ? SettingsMode::Background : SettingsMode::Synchronous;
        int fds[2];
        if (::pipe(fds) != 0) fail("pipe");
        const pid_t pid = ::fork();
        if (pid < 0) fail("fork");
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const char* m = mode == SettingsMode::Background ? "background" : "synchronous";
            ::execl(g_self, g_self, "child", dir.c_str(), m, fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string buffer;
        std::map<std::string, double> issued, completed;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 25000)(rng));
        const auto deadline = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            drain(fds[0], buffer, issued, completed, static_cast<int>(std::max<long long>(0, left.count())));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) fail("the child ended by itself: " + std::to_string(status));
        drain(fds[0], buffer, issued, completed, 100);
        ::close(fds[0]);
        const int temps = count_temporaries(dir);
        if (temps > 0) ++left_temporaries;
        most_temporaries = std::max(most_temporaries, temps);
        if (temps > 2 * 3) fail("temporary files pile up: " + std::to_string(temps));
        for (const auto& [file, n] : issued)
            if (n > std::max(known[file].counter, completed[file])) ++killed_writing;
        check_files(dir, known, issued, completed, kill);
    }
    // The next start removes what killed writes left.
    { SettingsStore store(dir); }
    if (count_temporaries(dir) != 0) fail("temporary files left after a start");
    std::printf("twofold-settings-crash: %d kills survived (%d with a write in flight, %d left a temporary file, "
                "at most %d at once, all removed at the next start); type.ini reached %.0f, top.ini %.0f "
                "(best %.0f, coins %.0f), music.ini %.0f completed accesses\n",
                kills, killed_writing, left_temporaries, most_temporaries, known["type.ini"].counter,
                known["top.ini"].counter, known["top.ini"].best, known["top.ini"].coins,
                known["music.ini"].counter);
    fs::remove_all(dir);
    return 0;
}

// --- two copies on one folder -------------------------------------------------

int racer(const fs::path& dir, SettingsMode mode, int rounds, unsigned seed, int fd) {
    SettingsOptions o;
    o.mode = mode;
    SettingsStore store(dir, o);
    std::mt19937 rng(seed);
    double most = 0;
    for (int r = 0; r < rounds; ++r) {
        const double score = std::uniform_int_distribution<int>(0, 1000000)(rng);
        most = std::max(most, score);
        IniFile f = store.open("top.ini");
        f.raise("top", "one", score);
        f.add("gold", "one", 1);
    }
    store.flush();
    say(fd, "M", "top.ini", most);
    return store.saving() ? 0 : 3;
}

int race_campaign(int pairs, int rounds, unsigned seed) {
    g_seed = seed;
    int checked = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const fs::path dir = make_temp_dir();
        std::ofstream(dir / "top.ini") << "[top]\none=0\n[gold]\none=0\n";
        int fds[2];
        if (::pipe(fds) != 0) fail("pipe");
        pid_t pids[2];
        for (int i = 0; i < 2; ++i) {
            pids[i] = ::fork();
            if (pids[i] == 0) {
                ::close(fds[0]);
                const std::string fd = std::to_string(fds[1]), r = std::to_string(rounds),
                                  s = std::to_string(seed + 2 * static_cast<unsigned>(pair) + static_cast<unsigned>(i));
                ::execl(g_self, g_self, "racer", dir.c_str(), (pair + i) % 2 ? "background" : "synchronous",
                        r.c_str(), s.c_str(), fd.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
        }
        ::close(fds[1]);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        for (pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a racer failed: " + std::to_string(status));
        }
        double most = 0;
        std::istringstream lines(out);
        for (std::string what, file; lines >> what >> file;) {
            double n = 0;
            lines >> n;
            most = std::max(most, n);
        }
        const IniFile f(dir / "top.ini");
        const double best = f.read("top", "one", -1), coins = f.read("gold", "one", -1);
        if (best != most)
            fail("pair " + std::to_string(pair) + ": best " + std::to_string(best) + ", highest raised " +
                 std::to_string(most));
        if (coins != 2.0 * rounds)
            fail("pair " + std::to_string(pair) + ": " + std::to_string(coins) + " coins of " +
                 std::to_string(2 * rounds));
        ++checked;
        fs::remove_all(dir);
    }
    std::printf("twofold-settings-crash: %d two-process runs of %d accesses each: no best lowered, no coin lost\n",
                checked, rounds);
    return 0;
}

// --- lock files naming live processes ------------------------------------------

int stale_lock() {
    const fs::path dir = make_temp_dir();
    const fs::path lock = dir / tf::disk::kLockFileName;
    const pid_t other = ::fork();  // alive, and not the lock's maker
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto reused = [](pid_t pid) {
        // The line its maker wrote, with a start time the process now of
        // that number does not have.
        std::istringstream words(tf::disk::WriteLock::owner_line(pid));
        std::string p, host, start, boot;
        words >> p >> host >> start >> boot;
        return p + " " + host + " 1 " + boot + "\n";
    };
    int n = 0;
    for (const pid_t pid : {other, ::getpid()}) {
        std::ofstream(lock) << reused(pid);
        SettingsStore store(dir, SettingsOptions{});
        IniFile f = store.open("top.ini");
        f.add("gold", "one", 1);
        if (!f.close()) fail("a write waited for a lock its maker no longer holds (" + std::to_string(pid) + ")");
        if (fs::exists(lock)) fail("the stale lock file is still there");
        ++n;
    }
    // The live maker's own lock is respected: the write is kept, not made,
    // and goes to the disk once the lock is gone.
    std::ofstream(lock) << tf::disk::WriteLock::owner_line(other);
    {
        SettingsStore store(dir, SettingsOptions{});
        IniFile f = store.open("top.ini");
        f.add("gold", "one", 1);
        if (f.close()) fail("a write went ahead under another live process's lock");
        if (IniFile(dir / "top.ini").read("gold", "one", 0) != n) fail("written under another live process's lock");
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }  // the end's last try: the maker is gone, its lock stale
    if (IniFile(dir / "top.ini").read("gold", "one", 0) != n + 1) fail("the kept write was lost");
    std::printf("twofold-settings-crash: lock files of reused numbers are stale (another process's, this one's); "
                "a live maker's lock holds a write back, which is kept and written after it\n");
    fs::remove_all(dir);
    return 0;
}

SettingsMode mode_named(const std::string& s) {
    return s == "background" ? SettingsMode::Background : SettingsMode::Synchronous;
}

}  // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 4 && a[0] == "child") return child(a[1], mode_named(a[2]), std::stoi(a[3]));
    if (a.size() == 1 && a[0] == "stalelock") return stale_lock();
    if (a.size() == 2 && a[0] == "write") {
        SettingsStore store(a[1]);
        IniFile f = store.open("top.ini");
        f.add("gold", "one", 1);
        return f.close() ? 0 : 1;
    }
    if (a.size() == 6 && a[0] == "racer")
        return racer(a[1], mode_named(a[2]), std::stoi(a[3]), static_cast<unsigned>(std::stoul(a[4])), std::stoi(a[5]));
    if ((a.size() == 2 || a.size() == 3) && a[0] == "kill")
        return kill_campaign(std::stoi(a[1]), a.size() == 3 ? static_cast<unsigned>(std::stoul(a[2])) : 1u);
    if ((a.size() == 3 || a.size() == 4) && a[0] == "race")
        return race_campaign(std::stoi(a[1]), std::stoi(a[2]), a.size() == 4 ? static_cast<unsigned>(std::stoul(a[3])) : 1u);
    std::fprintf(stderr, "usage: twofold-settings-crash kill KILLS [SEED] | race PAIRS ROUNDS [SEED] | stalelock | write DIR\n");
    return 2;
}
