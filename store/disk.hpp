// The settings files on a POSIX disk: bounded reads that never block, damaged
// files set aside, a file replaced atomically under its lock, and the
// leftovers of killed writes removed.
#pragma once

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
// False, with why set, for a link that leads nowhere.
bool resolve(const std::filesystem::path& path, std::filesystem::path& target, std::string& why);

// Reads the file at path (through a link), at most kMaxFileBytes of it; a
// larger file is set aside and reads as missing.
Loaded load(const std::filesystem::path& path);

// The lock every write in a folder is made under, held while it lives: an
// advisory lock on the folder itself, released by the system however the
// process ends. Where the file system has no such locks, a lock file
// (kLockFileName) made only where none is, holding its owner's process and
// machine, and stale once that process is gone.
class WriteLock {
public:
    // With wait, tries for about two seconds while another process holds it.
    WriteLock(const std::filesystem::path& folder, bool wait);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0 || !path_.empty(); }
    const std::string& why() const { return why_; }  // why it is not held

    static bool stale(const std::filesystem::path& lock_file);

private:
    int fd_ = -1;                  // the folder, locked
    std::filesystem::path path_;  // the lock file made
    bool file_lock_ = false;
    std::string why_;
};
inline constexpr const char* kLockFileName = "settings.lock";

// Replays changes on the file as it is on the disk and replaces it
// atomically, under the folder's WriteLock. A file too large for the game
// is set aside (the name in the folder, a link included: never what a link
// leads to; set_aside_as names the copy) and the new file holds the values
// alone. fallback is what this run last knew of the file, used when the
// file has gone missing. Durable: the new file and its folder are on the
// disk before it returns. Returns the new content, or nothing with why set.
std::optional<IniDocument> replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                                        const IniDocument& fallback, bool durable, std::string& why,
                                        std::string& set_aside_as);

// Removes the temporary files of writes that were killed, under the write
// lock of lock_folder (none while another copy of the game writes there, so
// its write keeps its file). Looks at a bounded number of names. With only,
// just that file's (the target of a link, in a folder of its own).
void clean_temporaries(const std::filesystem::path& lock_folder, const std::filesystem::path& folder,
                       const std::string& only = {});

}  // namespace tf::disk
