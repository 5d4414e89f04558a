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

// Replays changes on the file as it is on the disk and replaces it
// atomically. fallback is what this run last knew of the file, used when the
// file has gone missing. Returns the new content, or nothing with why set.
std::optional<IniDocument> replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                                        const IniDocument& fallback, std::string& why);

// Removes the temporary files of writes that were killed, under the lock of
// the file each belongs to, so a write in progress in another copy of the
// game keeps its file. Looks at a bounded number of names. With only, just
// that file's (the target of a link, in a folder of its own).
void clean_temporaries(const std::filesystem::path& folder, const std::string& only = {});

}  // namespace tf::disk
