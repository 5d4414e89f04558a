#include "support/fixture.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "app/screens.hpp"
#include "game/globals.hpp"

namespace tf::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twofold-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
}

namespace {
Headless::Options options_for(const TempDir& dir, std::uint64_t seed) {
    Headless::Options o;
    o.seed = seed;
    o.settings_dir = dir.path();
    return o;
}
}  // namespace

Game::Game(std::uint64_t seed) : sim(options_for(dir, seed)) { register_screens(sim.runtime()); }

void Game::open(const std::string& screen) {
    globals(rt()).sound = 0;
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
        const auto* s = std::get_if<DrawSprite>(&d);
        return s && s->sprite == sprite;
    });
}

}  // namespace tf::test
