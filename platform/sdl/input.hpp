// Turns SDL events into the game's one pointer and its arrow keys, and the
// keys of play without a pointer into the focus (platform/common/focus.hpp):
// Tab, Shift+Tab, Enter, Space, Escape, Backspace, Ctrl+Z and the arrows.
//
// Touch and mouse take one path: SDL turns the first finger of a touch into
// mouse events (marked SDL_TOUCH_MOUSEID), so only mouse events are read and
// finger events are ignored; reading both would fire every tap twice.
#pragma once

#include <SDL.h>

#include "engine/frame.hpp"
#include "engine/runtime.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/input_state.hpp"
#include "platform/common/letterbox.hpp"

namespace tf::sdl {

class InputCollector {
public:
    // Takes one event in; events that are not pointer or arrow-key input are ignored.
    void handle(const SDL_Event& event, const common::Letterbox& box);

    // The input of the next update of `rt`: everything that happened since
    // the last take, with the focus's keys turned into taps and swipes on
    // what the screen holds now. A press and a release in between both count.
    Input take(const Runtime& rt);
    // Whether anything the next update reads has come since the last take.
    bool pending() const { return state_.pending() || focus_.pending(); }

    common::Focus& focus() { return focus_; }

    // Forgets presses, releases and keys not yet taken (the pointer's
    // position and whether it is held stay).
    void drop_pending();

private:
    common::InputState state_;
    common::Focus focus_;
};

}  // namespace tf::sdl
