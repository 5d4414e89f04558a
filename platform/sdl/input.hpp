// Turns SDL events into the game's one pointer and its arrow keys.
//
// Touch and mouse take one path: SDL turns the first finger of a touch into
// mouse events (marked SDL_TOUCH_MOUSEID), so only mouse events are read and
// finger events are ignored; reading both would fire every tap twice.
#pragma once

#include <SDL.h>

#include "engine/frame.hpp"
#include "platform/common/input_state.hpp"
#include "platform/common/letterbox.hpp"

namespace tf::sdl {

class InputCollector {
public:
    // Takes one event in; events that are not pointer or arrow-key input are ignored.
    void handle(const SDL_Event& event, const common::Letterbox& box);

    // The input of the next update: everything that happened since the last
    // take. A press and a release in between both count.
    Input take();
    // Whether anything the next update reads has come since the last take.
    bool pending() const { return state_.pending(); }

    // Forgets presses, releases and keys not yet taken (the pointer's
    // position and whether it is held stay).
    void drop_pending();

private:
    common::InputState state_;
};

}  // namespace tf::sdl
