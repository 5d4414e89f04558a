#include "store/disk.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tf::disk {
namespace {

std::string describe_errno(int err) { return std::strerror(err); }

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace

bool resolve(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) {
    struct stat st {};
    target = path;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // Followed only when the link and what it leads to are the player's own,
    // as the kernel's rule for links in shared folders has it: in a folder
    // shared by a group, or one of the player's where root plays, a link is
    // how another user would have the game write over a file of its victim.
    const uid_t me = ::geteuid();
    if (st.st_uid != me) {
        why = "it is a link made by another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        why = "it is a link that leads nowhere (" + describe_errno(errno) + ")";
        return false;
    }
    target = real;
    std::free(real);
    struct stat to {};
    if (::stat(target.c_str(), &to) == 0 && to.st_uid != me) {
        why = "it is a link to a file of another user (uid " + std::to_string(to.st_uid) + ")";
        return false;
    }
    return true;
}

namespace {

// How many damaged copies of one file are kept, the newest.
constexpr std::size_t kKeptDamaged = 3;

// Removes the oldest copies set aside from file, so that keep are left.
void prune_set_aside(const std::filesystem::path& file, std::size_t keep) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    const std::string prefix = file.filename().string() + ".damaged";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    struct Copy {
        std::string name;
        struct timespec when;
    };
    std::vector<Copy> copies;
    int seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > 4096) break;
        const std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) != prefix ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string_view::npos)
            continue;
        struct stat st {};
        if (::lstat((dir / std::string(name)).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        copies.push_back({std::string(name), st.st_mtim});
    }
    ::closedir(d);
    if (copies.size() <= keep) return;
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        if (a.when.tv_sec != b.when.tv_sec) return a.when.tv_sec > b.when.tv_sec;
        if (a.when.tv_nsec != b.when.tv_nsec) return a.when.tv_nsec > b.when.tv_nsec;
        return a.name > b.name;
    });
    for (std::size_t i = keep; i < copies.size(); ++i) ::unlink((dir / copies[i].name).c_str());
}

// Renames a damaged file (or the link in its place) out of the way:
// "<file>.damaged", or with a number when that name is taken. Of the copies
// set aside, the newest kKeptDamaged stay.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file) {
    prune_set_aside(file, kKeptDamaged - 1);
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path aside = file.string() + ".damaged" + (n ? std::to_string(n) : "");
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return std::nullopt;
        if (::rename(file.c_str(), aside.c_str()) != 0) return std::nullopt;
        // Renamed, it is the newest: touched, as its own time may be older.
        ::utimensat(AT_FDCWD, aside.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
        return aside;
    }
    return std::nullopt;
}

// Reads an open file, at most kMaxFileBytes of it. Returns false on a read
// error; sets too_big when the file holds more.
bool read_bounded(int fd, std::string& text, bool& too_big, std::string& why) {
    text.clear();
    too_big = false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = describe_errno(errno);
            return false;
        }
        if (n == 0) return true;
        if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            too_big = true;
            return true;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Opens a settings file without blocking: a FIFO in its place must not hang
// the game. Anything but a regular file is unreadable.
int open_regular(const std::filesystem::path& file, int extra_flags, std::string& why, int& err) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extra_flags, 0644);
    if (fd < 0) {
        err = errno;
        why = describe_errno(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = EINVAL;
        why = "it is not a regular file";
        return -1;
    }
    err = 0;
    return fd;
}

}  // namespace

Loaded load(const std::filesystem::path& path) {
    Loaded out;
    std::filesystem::path target;
    if (!resolve(path, target, out.why)) {
        out.state = Loaded::State::Unreadable;
        return out;
    }
    int err = 0;
    Fd fd(open_regular(target, 0, out.why, err));
    if (fd.get() < 0) {
        // Only "no such file" (or a folder that is none) is a first run.
        out.state = err == ENOENT || err == ENOTDIR ? Loaded::State::Missing : Loaded::State::Unreadable;
        return out;
    }
    std::string text;
    bool too_big = false;
    if (!read_bounded(fd.get(), text, too_big, out.why)) {
        out.state = Loaded::State::Unreadable;
        return out;
    }
    if (too_big) {
        fd.reset();
        // The name in the folder is set aside: a link, never what it leads to.
        if (auto aside = set_aside(path)) {
            out.set_aside = aside->string();
            return out;  // Missing: the game goes on from defaults
        }
        out.state = Loaded::State::Unreadable;
        out.why = "it is far larger than the game writes and could not be set aside";
        return out;
    }
    out.state = Loaded::State::Read;
    out.doc = IniDocument::parse(text);
    return out;
}

namespace {

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_folder(const std::filesystem::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    (void)::fsync(dfd);
    ::close(dfd);
}

std::atomic<unsigned> temp_counter{0};

std::string host_name() {
    char host[256] = {0};
    if (::gethostname(host, sizeof host - 1) != 0) return "?";
    return host;
}

// The first word of a small file under /proc; "-" where the system does not say.
std::string first_word(const char* file) {
    Fd fd(::open(file, O_RDONLY | O_CLOEXEC));
    char buf[256] = {0};
    const ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), buf, sizeof buf - 1);
    if (n <= 0) return "-";
    std::string_view text(buf, static_cast<std::size_t>(n));
    const auto b = text.find_first_not_of(" \n");
    if (b == std::string_view::npos) return "-";
    text.remove_prefix(b);
    return std::string(text.substr(0, std::min(text.find_first_of(" \n"), text.size())));
}

// This boot of the machine.
std::string boot_id() { return first_word("/proc/sys/kernel/random/boot_id"); }

// When process pid started, in clock ticks after the boot (field 22 of
// /proc/PID/stat, counted after the name in brackets, which may hold spaces).
std::string start_time(long pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    char buf[1024] = {0};
    const ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), buf, sizeof buf - 1);
    if (n <= 0) return "-";
    const std::string_view text(buf, static_cast<std::size_t>(n));
    const auto name_end = text.rfind(')');
    if (name_end == std::string_view::npos) return "-";
    // Field 3 (the state) is the first after the name: field 22 is the 20th.
    std::string_view rest = text.substr(name_end + 1);
    for (int field = 3;; ++field) {
        const auto b = rest.find_first_not_of(' ');
        if (b == std::string_view::npos) return "-";
        rest.remove_prefix(b);
        const auto e = std::min(rest.find(' '), rest.size());
        if (field == 22) return std::string(rest.substr(0, e));
        rest.remove_prefix(e);
    }
}

// Makes every missing folder of dir, mode 700 (the settings are the
// player's alone). True when it is there; made tells whether one was made.
bool make_private_folders(const std::filesystem::path& dir, bool& made, std::string& why) {
    std::filesystem::path at;
    for (const auto& part : dir) {
        at /= part;
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            why = "cannot make the folder " + dir.string() + " (" + at.string() + " is not a folder)";
            return false;
        }
        if (errno != ENOENT || (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)) {
            why = "cannot make the folder " + dir.string() + " (" + describe_errno(errno) + ")";
            return false;
        }
        made = true;
    }
    return true;
}

}  // namespace

WriteLock::WriteLock(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    const std::filesystem::path dir = folder.empty() ? "." : folder;
    int stale_removed = 0;
    const auto until = std::chrono::steady_clock::now() + wait;
    // Short pauses at first (a write takes a few milliseconds), longer ones
    // while a slow disk keeps the other copy's write going.
    auto pause = std::chrono::milliseconds(2);
    for (int tries = 0;; ++tries) {
        if (tries > 0) {
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(pause);
            if (tries > 500) pause = std::chrono::milliseconds(20);
        }
        if (!file_lock_) {
            // The folder itself is locked: it needs no file of its own, and
            // a reader who may not write it can still lock it.
            Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (fd.get() < 0) {
                why_ = "cannot open the folder " + dir.string() + " (" + describe_errno(errno) + ")";
                return;
            }
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd.release();
                return;
            }
            if (errno == EWOULDBLOCK || errno == EINTR) continue;
            // A file system without locks (ENOLCK, EINVAL, EOPNOTSUPP, EBADF
            // over some network mounts): a lock file, made only if none is there.
            file_lock_ = true;
        }
        const std::filesystem::path file = dir / kLockFileName;
        // Made whole under a name of its own, then linked to the lock's name,
        // which fails where one is: so no lock file is ever seen empty.
        const long me = ::getpid();
        const std::string owner = owner_line(me);
        const std::filesystem::path mine = file.string() + "." + std::to_string(me);
        {
            Fd fd(::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (fd.get() < 0 || ::write(fd.get(), owner.data(), owner.size()) != static_cast<ssize_t>(owner.size())) {
                const int err = errno;
                ::unlink(mine.c_str());
                why_ = "cannot make the lock file " + file.string() + " (" + describe_errno(err) + ")";
                return;
            }
        }
        const int linked = ::link(mine.c_str(), file.c_str());
        const int err = errno;
        ::unlink(mine.c_str());
        if (linked == 0) {
            path_ = file;
            return;
        }
        errno = err;
        if (errno != EEXIST) {
            why_ = "cannot make the lock file " + file.string() + " (" + describe_errno(errno) + ")";
            return;
        }
        if (stale_removed < 3 && stale(file)) {
            ::unlink(file.c_str());
            ++stale_removed;
            tries = -1;  // at once, and not counted
            continue;
        }
    }
    busy_ = true;
    why_ = "another copy of the game holds the lock";
}

WriteLock::~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::string WriteLock::owner_line(long pid) {
    return std::to_string(pid) + " " + host_name() + " " + start_time(pid) + " " + boot_id() + "\n";
}

bool WriteLock::stale(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return false;
    char buf[400] = {0};
    const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return false;
    const auto age = std::time(nullptr) - st.st_mtime;
    long pid = 0;
    char host[260] = {0}, started[32] = {0}, boot[64] = {0};
    const int fields = n > 0 ? std::sscanf(buf, "%ld %259s %31s %63s", &pid, host, started, boot) : 0;
    if (fields >= 2 && pid > 0) {
        // Another machine's processes cannot be asked; no write takes a minute.
        if (host_name() != host) return age > 60;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
        // A live process of that number: the one that made the lock only if
        // it started when the lock says, in this boot of the machine (its
        // number may have been given to another since, or, in a container,
        // to this very process).
        if (fields == 4) {
            const std::string now = boot_id();
            if (now != "-" && std::string_view(boot) != "-" && now != boot) return true;
            const std::string at = start_time(pid);
            return at != "-" && std::string_view(started) != "-" && at != started;
        }
        // An older lock file, without the start time.
        return age > 60;
    }
    // Never empty as made: one that is was not made by the game.
    return age > 5;
}

Replaced replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                      const IniDocument& fallback, bool durable, std::chrono::milliseconds lock_wait) {
    Replaced out;
    std::string& why = out.why;
    const std::filesystem::path folder = path.parent_path();
    // A folder removed while the game runs is made again, the player's alone.
    if (!folder.empty() && !make_private_folders(folder, out.folder_made, why)) return out;
    // One write at a time in the folder, on every file of it; the lock is
    // not the file itself, so a first write leaves no empty file behind.
    // Never written without it: a change replayed on a file that another
    // copy is replacing would be lost with its rename.
    const WriteLock lock(folder, lock_wait);
    if (!lock.held()) {
        why = lock.why();
        out.busy = lock.busy();
        return out;
    }
    std::filesystem::path target;
    if (!resolve(path, target, why)) return out;
    int err = 0;
    Fd fd(open_regular(target, 0, why, err));
    if (fd.get() < 0 && err != ENOENT) return out;  // it cannot be read: never replaced
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) != 0) {
        why = describe_errno(errno);
        return out;
    }

    IniDocument doc = fallback;
    if (fd.get() >= 0) {
        std::string text;
        bool too_big = false;
        if (!read_bounded(fd.get(), text, too_big, why)) return out;
        if (too_big) {
            // The name in the folder is set aside (a link, not what it leads
            // to), and a file of the game's own takes its place.
            const auto aside = set_aside(path);
            if (!aside) {
                why = "it is far larger than the game writes and could not be set aside";
                return out;
            }
            out.set_aside_as = aside->string();
            fd.reset();
            target = path;
        } else if (!text.empty()) {
            doc = IniDocument::parse(text);
        }
    }
    for (const IniChange& c : changes) c.apply(doc);
    std::string text = doc.text();
    if (text.size() > kMaxFileBytes) {
        // What makes it this large is not the game's: the file is set aside
        // as a damaged one, and the new one holds the values alone.
        doc = doc.values_only();
        text = doc.text();
        if (text.size() > kMaxFileBytes) {
            why = "it would grow past " + std::to_string(kMaxFileBytes) + " bytes; it is left as it is";
            return out;
        }
        if (fd.get() >= 0) {
            const auto aside = set_aside(path);
            if (!aside) {
                why = "it is far larger than the game writes and could not be set aside";
                return out;
            }
            out.set_aside_as = aside->string();
            fd.reset();
            target = path;
        }
    }

    // Beside the file that is replaced, so the rename stays in one folder;
    // with the file's mode (and owner, where allowed) so nothing else changes.
    const std::filesystem::path dir = target.parent_path();
    const std::filesystem::path tmp = target.string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                      std::to_string(temp_counter.fetch_add(1));
    // A new file gets the mode the player's umask gives.
    const bool existed = fd.get() >= 0;
    Fd file(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, existed ? 0600 : 0644));
    if (file.get() < 0) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        return out;
    }
    bool ok = !existed || ::fchmod(file.get(), st.st_mode & 07777) == 0;
    if (existed && ::geteuid() == 0) (void)!::fchown(file.get(), st.st_uid, st.st_gid);
    ok = ok && write_all(file.get(), text) && (!durable || ::fsync(file.get()) == 0);
    if (ok) {
        ok = ::close(file.release()) == 0;
    }
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        file.reset();
        ::unlink(tmp.c_str());
        return out;
    }
    // The rename itself must outlive a power cut, or a file written for the
    // first time could vanish.
    if (durable) sync_folder(dir);
    out.doc = std::move(doc);
    return out;
}

void clean_temporaries(const std::filesystem::path& lock_folder, const std::filesystem::path& folder,
                       const std::string& only) {
    // Not while another copy of the game writes: its temporary file is in use.
    const WriteLock lock(lock_folder, std::chrono::milliseconds(0));
    if (!lock.held()) return;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::string> found;
    int seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > 4096) break;
        // "<file>.tmp" and the writer's number: "top.ini.tmp4242-0"
        const std::string_view name = e->d_name;
        // A lock file in the making, "settings.lock.4242", of a process that
        // was killed before it linked it.
        const std::string_view lock_prefix = kLockFileName;
        if (only.empty() && name.size() > lock_prefix.size() + 1 && name.substr(0, lock_prefix.size()) == lock_prefix &&
            name[lock_prefix.size()] == '.' &&
            name.find_first_not_of("0123456789", lock_prefix.size() + 1) == std::string_view::npos) {
            const long pid = std::strtol(std::string(name.substr(lock_prefix.size() + 1)).c_str(), nullptr, 10);
            struct stat st {};
            const std::filesystem::path p = folder / std::string(name);
            const bool gone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
            if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (gone || std::time(nullptr) - st.st_mtime > 60))
                found.emplace_back(name);
            continue;
        }
        const auto ini = name.rfind(".ini.tmp");
        if (only.empty() && ini == std::string_view::npos) continue;
        const auto at = only.empty() ? ini + 4 : only.size();
        if (at > name.size() || name.substr(at).substr(0, 4) != ".tmp" || name.size() == at + 4 ||
            name.find_first_not_of("0123456789-", at + 4) != std::string_view::npos)
            continue;
        if (!only.empty() && name.substr(0, at) != only) continue;
        found.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& tmp : found) {
        const std::filesystem::path t = folder / tmp;
        struct stat st {};
        if (::lstat(t.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        ::unlink(t.c_str());
    }
}


}  // namespace tf::disk
