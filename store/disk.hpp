// The settings files on a POSIX disk: bounded reads that never block, damaged
// files set aside, a file replaced atomically under its lock, and the
// leftovers of killed writes removed.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/ini.hpp"

namespace tf::disk {

// What a settings file held when it was read.
struct Loaded {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    IniDocument doc;
    std::string why;      // Unreadable: the reason
    std::string set_aside;  // a damaged file was renamed to this
};

// The file a write must replace: the path itself, or a link's final target.
// False, with why set, for a link that leads nowhere, and for a link that
// is not the effective user's own or leads to a file that is not (another
// user may have made it to have the game write over their victim's file).
bool resolve(const std::filesystem::path& path, std::filesystem::path& target, std::string& why);

// Reads the file at path (through a link), at most kMaxFileBytes of it; a
// larger file is set aside and reads as missing.
Loaded load(const std::filesystem::path& path);

// The lock every write in a folder is made under, held while it lives: an
// advisory lock on the folder itself, released by the system however the
// process ends. Where the file system has no such locks, a lock file
// (kLockFileName) made only where none is, holding its owner's process,
// that process's start time, the machine and its boot, and stale once that
// process is gone (or its number names another process, or the machine
// started again).
class WriteLock {
public:
    // Tries for up to wait while another process holds it (0: once).
    WriteLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0 || !path_.empty(); }
    bool busy() const { return busy_; }                // not held: another copy held it all along
    const std::string& why() const { return why_; }  // why it is not held

    static bool stale(const std::filesystem::path& lock_file);
    // What a lock file made by process pid holds: "PID HOST START BOOT\n".
    static std::string owner_line(long pid);

private:
    int fd_ = -1;                  // the folder, locked
    std::filesystem::path path_;  // the lock file made
    bool file_lock_ = false;
    bool busy_ = false;
    std::string why_;
};
// How long a write waits for another copy's write, and how long the last
// write of a store's end waits before it gives up (the other copy's disk may
// be slow, but a copy that never lets go must not keep the game from ending).
inline constexpr std::chrono::milliseconds kLockWait{2000}, kLastLockWait{60000};
inline constexpr const char* kLockFileName = "settings.lock";

// Replays changes on the file as it is on the disk and replaces it
// atomically, under the folder's WriteLock; without the lock (another copy
// held it for all of lock_wait) nothing is written. A file too large for the
// game is set aside (the name in the folder, a link included: never what a
// link leads to) and the new file holds the values alone. fallback is what
// this run last knew of the file, used when the file has gone missing. A
// missing folder is made again, mode 700. Durable: the new file and its
// folder are on the disk before it returns.
struct Replaced {
    std::optional<IniDocument> doc;  // the new content; none when nothing was written
    std::string why;                 // nothing written: why
    bool busy = false;               // nothing written: another copy held the lock all along
    std::string set_aside_as;        // the damaged file was set aside under this name
    bool folder_made = false;        // the folder was missing and was made again
};
Replaced replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                      const IniDocument& fallback, bool durable, std::chrono::milliseconds lock_wait);

// Removes the temporary files of writes that were killed, under the write
// lock of lock_folder (none while another copy of the game writes there, so
// its write keeps its file). Looks at a bounded number of names. With only,
// just that file's (the target of a link, in a folder of its own).
void clean_temporaries(const std::filesystem::path& lock_folder, const std::filesystem::path& folder,
                       const std::string& only = {});

}  // namespace tf::disk
