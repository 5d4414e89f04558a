// Turns SDL events into the game's one pointer and its arrow keys, and the
// keys of play without a pointer into the focus (platform/common/focus.hpp):
// Tab, Shift+Tab, Enter, Space, Escape, Backspace, Ctrl+Z and the arrows,
// and the same from gamepads (SDL's game controllers, plugged in at any
// time): the d-pad and the left stick are the arrows, A taps the focused
// target, B is Escape, X is undo, the shoulder buttons are Shift+Tab and Tab.
// A stick push past the dead zone is one arrow, however long it is held; the
// stick must come back near the centre before it fires again. The stick is
// read where it stands at each update, so a push along a diagonal is the
// arrow of the axis pushed further, not of the axis SDL reported first.
//
// Touch and mouse take one path: SDL turns the first finger of a touch into
// mouse events (marked SDL_TOUCH_MOUSEID), so only mouse events are read and
// finger events are ignored; reading both would fire every tap twice.
#pragma once

#include <SDL.h>

#include <map>

#include "engine/frame.hpp"
#include "engine/runtime.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/input_state.hpp"
#include "platform/common/letterbox.hpp"

namespace tf::sdl {

class InputCollector {
public:
    // Where a stick push fires, and where it is let go, of SDL's -32768..32767:
    // a push fires past the first and rearms only back inside the second, so
    // a stick resting near the edge does not chatter.
    static constexpr int kStickFires = 16000;
    static constexpr int kStickRearms = 8000;

    InputCollector() = default;
    ~InputCollector();
    InputCollector(const InputCollector&) = delete;
    InputCollector& operator=(const InputCollector&) = delete;

    // Takes one event in; events that are not pointer or arrow-key input are ignored.
    void handle(const SDL_Event& event, const common::Letterbox& box);

    // The input of the next update of `rt`: everything that happened since
    // the last take, with the focus's keys turned into taps and swipes on
    // what the screen holds now. A press and a release in between both count.
    Input take(const Runtime& rt);
    // Whether anything the next update reads has come since the last take.
    bool pending() const { return state_.pending() || focus_.pending() || sticks_moved_; }

    common::Focus& focus() { return focus_; }

    // Forgets presses, releases and keys not yet taken (the pointer's
    // position and whether it is held stay).
    void drop_pending();

    // Gamepads open now (hot-plug opens and closes them).
    std::size_t gamepads() const { return pads_.size(); }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        int x = 0, y = 0;     // the left stick's last position
        bool pushed = false;  // a push has fired and the stick has not come back
    };
    void stick(Pad& pad);

    common::InputState state_;
    common::Focus focus_;
    std::map<SDL_JoystickID, Pad> pads_;
    bool sticks_moved_ = false;
};

}  // namespace tf::sdl
