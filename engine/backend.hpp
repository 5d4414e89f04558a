// What a backend supplies, in one place. A backend (platform/headless,
// platform/sdl, platform/web) drives the engine; the engine and the game
// never include a backend's header. A new backend does these things and
// nothing more:
//
//  1. Make the Services below and construct one Runtime with them.
//  2. Let the game register its screens and open the first one: the start
//     function of the game's description (engine/game.hpp), which also
//     gives the canvas, the fonts and everything the backend shows of the
//     game's identity.
//  3. Own the loop. For each frame: gather the pointer and the arrow keys
//     into an Input (engine/frame.hpp) and call Runtime::step(input), 60
//     times per second of play (platform/common/fixed_step.hpp paces real time
//     without catch-up bursts; the headless backend steps once per simulated
//     frame; the web backend from the browser's animation frames).
//  4. Execute the returned FrameOutput: every DrawSprite and DrawText in
//     order on the game's canvas (a Canvas the game names, engine/frame.hpp:
//     its size and ground; letterboxed into the window),
//     then every SoundCommand (play once, loop, stop) by sound name. A frame
//     equal to the last presented one may be skipped.
//  5. Find the assets the manifests name: sprites.manifest (sprites/NAME.svg),
//     fonts.manifest (a font pattern and size per name) and sounds.manifest
//     (sounds/NAME.ogg). Names come from the manifests, so a new image or
//     sound is a change in assets/ only; the fonts the game selects are also
//     named by the game, which hands their names to the desktop's start-up
//     check (Desktop::open) to hold against fonts.manifest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/sprites.hpp"
#include "engine/storage.hpp"

namespace tf {

struct Services {
    std::function<std::uint64_t()> clock_seed;  // "seed from the clock": the time, or a fixed seed for replays
    std::filesystem::path settings_dir;         // where the settings files live
    std::shared_ptr<Storage> settings;          // their storage for this run (engine/storage.hpp); none: each access on its own
    SpriteBook sprites;                         // sizes and origins for hit tests, from sprites.manifest
};

}  // namespace tf
