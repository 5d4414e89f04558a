// Test helpers: a headless game in a fresh settings folder of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>

#include "engine/backend.hpp"
#include "game/layers.hpp"
#include "game/screens.hpp"
#include "platform/headless/headless.hpp"
#include "tests/support/files.hpp"

namespace tf::test {

// Services for a runtime of a test's own: a fixed clock seed and the given
// sprites (name, size and origin), no settings store.
Services services(std::uint64_t seed = 1,
                  std::initializer_list<std::pair<std::string_view, SpriteInfo>> sprites = {});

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
