#include "store/disk.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        why = "it is a link that leads nowhere (" + describe_errno(errno) + ")";
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

namespace {

// Renames a damaged file out of the way: "<file>.damaged", or with a number
// when that name is taken.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file) {
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = file.string() + ".damaged" + (n ? std::to_string(n) : "");
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return std::nullopt;
        if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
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
        if (auto aside = set_aside(target)) {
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

// How long a write waits for another copy of the game to finish replacing
// the same file before it goes ahead without the lock.
constexpr int kLockTries = 1000;
constexpr auto kLockPause = std::chrono::milliseconds(2);

// Locks the file that path names now. The lock is the file's own inode: a
// writer that renames a new file over it releases the old inode, so a waiter
// checks that the path still names the inode it locked, and tries again if
// not. A missing file is created empty first, so there is an inode to lock
// (an empty file reads as a missing one). Returns the locked descriptor, or
// -1 with why set when the file cannot be read (then it must not be replaced).
int lock_file(const std::filesystem::path& target, bool& created, std::string& why) {
    for (int tries = 0; tries < kLockTries; ++tries) {
        created = false;
        int err = 0;
        int fd = open_regular(target, 0, why, err);
        if (fd < 0 && err == ENOENT) {
            fd = open_regular(target, O_CREAT | O_EXCL, why, err);
            if (fd < 0 && err == EEXIST) continue;
            created = fd >= 0;
        }
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || tries + 1 == kLockTries) return fd;  // go ahead unlocked
            ::close(fd);
            std::this_thread::sleep_for(kLockPause);
            continue;
        }
        struct stat held {}, now {};
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        ::close(fd);  // replaced while we waited: lock the new file
    }
    why = "it is replaced over and over by another program";
    return -1;
}

}  // namespace

std::optional<IniDocument> replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                                        const IniDocument& fallback, std::string& why) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            why = "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
            return std::nullopt;
        }
    }
    std::filesystem::path target;
    if (!resolve(path, target, why)) return std::nullopt;
    bool created = false;
    std::string lock_why;
    Fd fd(lock_file(target, created, lock_why));
    if (fd.get() < 0) {
        why = lock_why;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = describe_errno(errno);
        return std::nullopt;
    }

    IniDocument doc = fallback;
    if (!created) {
        std::string text;
        bool too_big = false;
        if (!read_bounded(fd.get(), text, too_big, why)) return std::nullopt;
        if (too_big) {
            if (!set_aside(target)) {
                why = "it is far larger than the game writes and could not be set aside";
                return std::nullopt;
            }
        } else if (!text.empty()) {
            doc = IniDocument::parse(text);
        }
    }
    for (const IniChange& c : changes) c.apply(doc);
    const std::string text = doc.text();
    if (text.size() > kMaxFileBytes) {
        // Written, it would read as damaged at the next start.
        why = "it would grow past " + std::to_string(kMaxFileBytes) + " bytes; it is left as it is";
        return std::nullopt;
    }

    // Beside the file that is replaced, so the rename stays in one folder;
    // with the file's mode (and owner, where allowed) so nothing else changes.
    const std::filesystem::path dir = target.parent_path();
    const std::filesystem::path tmp = target.string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                      std::to_string(temp_counter.fetch_add(1));
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        return std::nullopt;
    }
    bool ok = ::fchmod(out.get(), st.st_mode & 07777) == 0;
    if (::geteuid() == 0) (void)!::fchown(out.get(), st.st_uid, st.st_gid);
    ok = ok && write_all(out.get(), text) && ::fsync(out.get()) == 0;
    if (ok) {
        ok = ::close(out.release()) == 0;
    }
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        out.reset();
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    // The rename itself must outlive a power cut, or a file written for the
    // first time could vanish.
    sync_folder(dir);
    return doc;
}

void clean_temporaries(const std::filesystem::path& folder, const std::string& only) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, std::string>> found;  // (temporary, its file)
    int seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > 4096) break;
        // "<file>.tmp" and the writer's number: "top.ini.tmp4242-0"
        const std::string_view name = e->d_name;
        const auto ini = name.rfind(".ini.tmp");
        if (only.empty() && ini == std::string_view::npos) continue;
        const auto at = only.empty() ? ini + 4 : only.size();
        if (at > name.size() || name.substr(at).substr(0, 4) != ".tmp" || name.size() == at + 4 ||
            name.find_first_not_of("0123456789-", at + 4) != std::string_view::npos)
            continue;
        if (!only.empty() && name.substr(0, at) != only) continue;
        found.emplace_back(std::string(name), std::string(name.substr(0, at)));
    }
    ::closedir(d);
    for (const auto& [tmp, file] : found) {
        const std::filesystem::path t = folder / tmp;
        struct stat st {};
        if (::lstat(t.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string why;
        int err = 0;
        Fd fd(open_regular(folder / file, 0, why, err));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // being written now
        if (fd.get() < 0 && err != ENOENT) continue;
        ::unlink(t.c_str());
    }
}


}  // namespace tf::disk
