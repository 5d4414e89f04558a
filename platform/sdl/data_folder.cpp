#include "platform/sdl/data_folder.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tf::sdl {
namespace {

namespace fs = std::filesystem;

bool usable_value(const char* v) { return v && *v == '/'; }

// Makes every missing folder of `dir` with mode 700; "" or the failure.
std::string make_folders(const fs::path& dir) {
    fs::path at;
    for (const auto& part : dir) {
        at /= part;
        struct stat st;
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return at.string() + " is not a folder";
            continue;
        }
        if (errno != ENOENT) return at.string() + ": " + std::strerror(errno);
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make " + at.string() + ": " + std::strerror(errno);
    }
    return {};
}

}  // namespace

DataFolder choose_data_folder(std::string_view save_folder, const char* xdg_data_home, const char* home) {
    DataFolder out;
    fs::path base;
    std::string from;
    if (usable_value(xdg_data_home)) {
        base = xdg_data_home;
        from = "XDG_DATA_HOME";
    } else if (usable_value(home)) {
        base = fs::path(home) / ".local" / "share";
        from = "HOME";
    } else {
        out.problem = "neither XDG_DATA_HOME nor HOME names an absolute folder";
        return out;
    }
    const fs::path dir = (base / save_folder).lexically_normal();
    // Room for the longest file the store writes there, a temporary file
    // beside a settings file.
    if (dir.string().size() + 64 >= PATH_MAX) {
        out.problem = "the folder named by " + from + " is too long a path";
        return out;
    }
    if (std::string failed = make_folders(dir); !failed.empty()) {
        out.problem = failed + " (from " + from + ")";
        return out;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        out.problem = dir.string() + ": " + std::strerror(errno) + " (from " + from + ")";
        return out;
    }
    out.dir = dir;
    return out;
}

DataFolder choose_data_folder(std::string_view save_folder) {
    return choose_data_folder(save_folder, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

FolderLock::FolderLock(const fs::path& dir, std::string_view file_name) {
    const fs::path file = dir / file_name;
    // Never follows a link nor waits on a FIFO put in its place.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    // One left by another user (a run as root, a shared folder): a lock
    // needs no write access to the file, so it is locked read-only.
    if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) {
        // Only a folder that takes no new file cannot hold settings files either.
        const int e = errno;
        state_ = e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT || e == ENOENT || e == ENOTDIR
                     ? State::failed
                     : State::unsupported;
        error_ = file.string() + ": " + std::strerror(e);
        return;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        state_ = State::unsupported;
        error_ = file.string() + ": not a regular file";
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::busy : State::unsupported;
    error_ = file.string() + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string already_running_message(const fs::path& dir) {
    return "the game is already running (another copy uses " + dir.string() + ")";
}

}  // namespace tf::sdl
