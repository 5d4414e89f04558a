// The desktop game's folder for its settings files, chosen by the XDG base
// directory rules, and the lock that keeps a second running copy off it.
//
// The folder is the game's save folder (Twofold's: Twofold/twofold) in
// $XDG_DATA_HOME, with XDG_DATA_HOME defaulting to $HOME/.local/share; an empty or relative value counts as unset. A value
// that is set but unusable (a file, /proc, a path too long) is not replaced by
// another folder: the game then plays without saving and says why, rather
// than keep the player's progress somewhere they would not look. The working
// folder is never used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tf::sdl {

struct DataFolder {
    std::filesystem::path dir;  // absolute, made and writable; empty when there is none
    std::string problem;        // why there is none
};

// The folder `save_folder` (relative: "Twofold/twofold") for the given
// environment values (null: unset); makes it (mode 700) when missing. Reads
// nothing from the real environment.
DataFolder choose_data_folder(std::string_view save_folder, const char* xdg_data_home, const char* home);
// The same for this process's environment.
DataFolder choose_data_folder(std::string_view save_folder);

// An exclusive lock on a folder, held while the object lives (an advisory
// lock on a file in it, "twofold.lock" for Twofold, released by the system however the
// process ends, so a crash never leaves the folder locked).
class FolderLock {
public:
    // held: this process has it; busy: another process has it; unsupported:
    // no lock can be had although the folder takes files (a file system
    // without locks, something other than a regular file in the lock file's
    // place); failed: the folder takes no new file.
    enum class State { held, busy, unsupported, failed };
    FolderLock(const std::filesystem::path& dir, std::string_view file_name);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    const std::string& error() const { return error_; }  // why it is not held

private:
    int fd_ = -1;
    State state_ = State::failed;
    std::string error_;
};

// "the game is already running (...)"
std::string already_running_message(const std::filesystem::path& dir);

}  // namespace tf::sdl
