// The game's invariants, for long random runs (the soak test and the script
// fuzz target): what must hold after every frame, and what every settings
// file must hold after every write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/runtime.hpp"

namespace tf::test {

// The first invariant the game breaks after the frame it ran last, or ""
// when it keeps them all:
//  - the screen is one of the four;
//  - no global and no field of any entity is not-a-number or infinite;
//  - the globals hold values of their sets (`pnt` 0, 1..4, 10 or 12; the
//    score whole and not negative; `play` 0..5; ...);
//  - a board screen holds all its cells, each with values of its sets (an
//    occupied cell a power of two up to the cap, a blocked one -2, ...),
//    challenge markings only of the running level and frozen tiles only on
//    level 1;
//  - there are never more slide animations than cells.
std::string broken_invariant(Runtime& rt);

// Reads a settings file back from the disk after each write (install
// written() as the store's "persisted" callback): the file must be whole
// (only section headers, blank lines and key=number lines of the game's own
// keys, each value in its set), no best score and no coin count may go down,
// and no file may have been set aside as damaged.
class SettingsCheck {
public:
    explicit SettingsCheck(std::filesystem::path folder);
    void written(const std::string& file_name);
    const std::string& failure() const { return failure_; }  // the first, "" none
    std::uint64_t writes() const { return writes_; }

private:
    void fail(const std::string& what);

    std::filesystem::path folder_;
    std::string failure_;
    std::uint64_t writes_ = 0;
    std::map<std::string, double> highest_;  // "top.ini [top] one" -> highest value seen
};

}  // namespace tf::test
