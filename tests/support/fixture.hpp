// Test helpers: a headless game in a fresh settings folder of its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "game/layers.hpp"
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

// A press at (x, y) seen in the next frame, which is run; the release follows
// in the frame after. Returns the press frame.
const FrameOutput& tap(Game& g, double x, double y);
// Taps an entity where it stands.
const FrameOutput& tap(Game& g, const Entity* e);

// Whether the frame played `sound` once (not looped or stopped).
bool played(const FrameOutput& f, std::string_view sound);
// How often the frame holds exactly this sound command.
int count_sound(const FrameOutput& f, const SoundCommand& s);
// Whether the frame drew `sprite`.
bool drew(const FrameOutput& f, std::string_view sprite);

}  // namespace tf::test
