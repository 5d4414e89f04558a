/*
 * Builds the headless game for tests, feeds it pointer input and searches the resulting frames for
 * sounds and sprites. Input is spread over frames: the press is followed by one step, while the
 * release is only handed over and is seen in the next step the caller runs. A test that depends on
 * the release must step once more.
 */
#include "tests/support/fixture.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "app/screens.hpp"
#include "game/globals.hpp"

namespace tf::test {

Services services(std::uint64_t seed, std::initializer_list<std::pair<std::string_view, SpriteInfo>> sprites) {
    Services s;
    s.clock_seed = [seed] { return seed; };
    for (const auto& [name, info] : sprites) s.sprites.add(std::string(name), info);
    return s;
}

namespace {
Headless::Options options_for(const TempDir& dir, std::uint64_t seed) {
    Headless::Options o;
    o.seed = seed;
    o.settings_dir = dir.path();
    return o;
}
}  // namespace

// dir is declared before sim, so the folder exists when the options take its path, and it is
// removed only after sim is gone.
Game::Game(std::uint64_t seed) : sim(options_for(dir, seed)) { register_screens(sim.runtime()); }

void Game::open(const std::string& screen) {
    globals(rt()).music_started = 0;
    rt().open_screen(screen);
}

void Game::swipe(double x0, double y0, double x1, double y1) {
    sim.press(x0, y0);
    sim.step();
    sim.release(x1, y1);
}

const FrameOutput& tap(Game& g, double x, double y) {
    g.sim.press(x, y);
    const FrameOutput& f = g.sim.step();
    g.sim.release(x, y);
    return f;
}

const FrameOutput& tap(Game& g, const Entity* e) { return tap(g, e->x, e->y); }

bool played(const FrameOutput& f, std::string_view sound) {
    return std::any_of(f.sounds.begin(), f.sounds.end(),
                       [&](const SoundCommand& s) { return s.kind == SoundCommand::Kind::Play && s.name == sound; });
}

int count_sound(const FrameOutput& f, const SoundCommand& s) {
    return static_cast<int>(std::count(f.sounds.begin(), f.sounds.end(), s));
}

bool drew(const FrameOutput& f, std::string_view sprite) {
    return std::any_of(f.draws.begin(), f.draws.end(), [&](const DrawCommand& d) {
        // get_if gives null for the other kinds of draw command, so those cannot match.
        const auto* s = std::get_if<DrawSprite>(&d);
        return s && s->sprite == sprite;
    });
}

}  // namespace tf::test
