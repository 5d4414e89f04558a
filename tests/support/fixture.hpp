// Test helpers: a headless game in a fresh settings folder of its own.
#pragma once

#include <filesystem>
#include <string>

#include "platform/headless/headless.hpp"

namespace tf::test {

// A temporary folder removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string read(const std::string& name) const;  // a file's text, "" when missing
    void write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// The real game on the headless backend, screens registered, nothing opened.
struct Game {
    explicit Game(std::uint64_t seed = 1);
    TempDir dir;
    Headless sim;
    Runtime& rt() { return sim.runtime(); }
    // Opens a screen as the simulator's --screen does (sound 0, as start-up leaves it).
    void open(const std::string& screen);
    // A press and a release in the given frames-to-come (0 = the next frame).
    void swipe(double x0, double y0, double x1, double y1);
};

}  // namespace tf::test
