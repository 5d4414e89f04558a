// The desktop backend on SDL2: window, loop, input, drawing and sound, for
// the game a description names (engine/game.hpp).
//
//   int main(int argc, char** argv) { return tf::sdl::play(tf::twofold_game(), argc, argv); }
//
// or, step by step:
//   auto desktop = tf::sdl::Desktop::open(game);  // null: a message was shown
//   tf::Runtime rt(desktop->services(seed));      // seed: PREFIX_SEED's, or none
//   game.start(rt);
//   desktop->run(rt);                             // until the window closes
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game.hpp"
#include "engine/runtime.hpp"

namespace tf::common {
class ReplayRecorder;
}

namespace tf::sdl {

// The whole program: answers --help and --version (without a display),
// reads the game's seed variable, opens the desktop, starts the game and
// runs it until its window closes. The program's exit status.
int play(const GameDescription& game, int argc, char** argv);

class Desktop {
public:
    // Reads the asset manifests, takes the game's settings folder and its
    // lock, opens the display (the window comes with the first frame). On a
    // broken manifest or asset folder, a second running copy of this game
    // or no display prints one message on stderr (and shows it in a message
    // box where one can be shown) and returns null. The description must
    // outlive the desktop.
    static std::unique_ptr<Desktop> open(const GameDescription& game);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Clock seed (`fixed_seed` every time, else one from the clock),
    // settings folder (empty: play without saving) and sprite table for the
    // runtime.
    Services services(std::optional<std::uint64_t> fixed_seed) const;

    // Runs the game at 60 updates a second until the window is closed. The
    // window and its renderer come with the first frame, the sound device, the
    // other images and the check of every file after it. False when the
    // window cannot be drawn into or a file turns out missing or damaged
    // (said as open() says it).
    // Every update is recorded to `recorder` when there is one.
    bool run(Runtime& rt, common::ReplayRecorder* recorder = nullptr);
    // The settings folder (empty: none).
    const std::filesystem::path& data_dir() const;

    struct Impl;

private:
    explicit Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A seed from the high-resolution counter and the wall clock.
std::uint64_t clock_seed();

}  // namespace tf::sdl
