/*
 * Sorts SDL events into two stores: mouse presses, releases and moves go to state_ in canvas
 * coordinates, while keys, gamepad buttons and stick pushes become NavKeys queued in focus_.
 * handle() runs once per event and take() once per update, where the focus works on state_ before
 * the collected input is handed out. Stick motion takes a longer way: handle() only stores the
 * axis values, and take() judges them. Opened gamepads are held in pads_ by instance id from
 * plug-in to removal or destruction.
 */
#include "platform/sdl/input.hpp"

#include <cstdlib>

namespace tf::sdl {

// Closes the gamepads still open, so the collector must go before SDL's game controller subsystem
// is shut down.
InputCollector::~InputCollector() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

// Fires at most one arrow per call and then latches the pad. With x = 20000 and y = -18000 it
// sends Right and sets pushed; falling back to x = 9000, y = 0 changes nothing, and only when both
// axes are under 8000 can the next push fire. Equal axes count as horizontal.
void InputCollector::stick(Pad& pad) {
    using common::NavKey;
    // SDL's -32768 has no positive counterpart in 16 bits, but the axes are held as int, so abs
    // gives 32768.
    const int ax = std::abs(pad.x), ay = std::abs(pad.y);
    if (pad.pushed) {
        if (ax < kStickRearms && ay < kStickRearms) pad.pushed = false;
        return;
    }
    if (ax <= kStickFires && ay <= kStickFires) return;
    pad.pushed = true;
    // One arrow per push, along the axis pushed further.
    if (ax >= ay) focus_.key(pad.x > 0 ? NavKey::Right : NavKey::Left);
    else focus_.key(pad.y > 0 ? NavKey::Down : NavKey::Up);
}

void InputCollector::handle(const SDL_Event& e, const common::Letterbox& box) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) state_.press(box.canvas_x(e.button.x), box.canvas_y(e.button.y));
            return;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) state_.release(box.canvas_x(e.button.x), box.canvas_y(e.button.y));
            return;
        case SDL_MOUSEMOTION:
            state_.move(box.canvas_x(e.motion.x), box.canvas_y(e.motion.y));
            return;
        case SDL_KEYDOWN: {
            // Auto-repeat is dropped, so a held key counts once, as a held stick does.
            if (e.key.repeat) return;
            using common::NavKey;
            const Uint16 mod = e.key.keysym.mod;
            switch (e.key.keysym.sym) {
                case SDLK_LEFT: focus_.key(NavKey::Left); return;
                case SDLK_RIGHT: focus_.key(NavKey::Right); return;
                case SDLK_UP: focus_.key(NavKey::Up); return;
                case SDLK_DOWN: focus_.key(NavKey::Down); return;
                case SDLK_TAB: focus_.key(mod & KMOD_SHIFT ? NavKey::Previous : NavKey::Next); return;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE: focus_.key(NavKey::Activate); return;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: focus_.key(NavKey::Back); return;
                case SDLK_BACKSPACE: focus_.key(NavKey::Undo); return;
                case SDLK_z:
                    if (mod & KMOD_CTRL) focus_.key(NavKey::Undo);
                    return;
                default: return;
            }
        }
        case SDL_CONTROLLERDEVICEADDED:  // `which` is the device index here
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                // Opening an open controller again returns the same one with its count raised, so
                // this close undoes only the extra open and the stored pointer stays valid.
                if (pads_.count(id)) SDL_GameControllerClose(c);  // already open: SDL counts opens
                else pads_[id].controller = c;
            }
            return;
        case SDL_CONTROLLERDEVICEREMOVED:  // and the instance id here
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second.controller);
                pads_.erase(it);
            }
            return;
        case SDL_CONTROLLERBUTTONDOWN: {
            if (!pads_.count(e.cbutton.which)) return;
            using common::NavKey;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: focus_.key(NavKey::Left); return;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: focus_.key(NavKey::Right); return;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: focus_.key(NavKey::Up); return;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: focus_.key(NavKey::Down); return;
                case SDL_CONTROLLER_BUTTON_A: focus_.key(NavKey::Activate); return;
                case SDL_CONTROLLER_BUTTON_B: focus_.key(NavKey::Back); return;
                case SDL_CONTROLLER_BUTTON_X: focus_.key(NavKey::Undo); return;
                case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: focus_.key(NavKey::Previous); return;
                case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: focus_.key(NavKey::Next); return;
                default: return;
            }
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            if (it == pads_.end()) return;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->second.x = e.caxis.value;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->second.y = e.caxis.value;
            else return;
            sticks_moved_ = true;  // read at the take, once both axes of a move are in
            return;
        }
        default:
            return;
    }
}

Input InputCollector::take(const Runtime& rt) {
    if (sticks_moved_) {
        sticks_moved_ = false;
        // Goes over every pad, not just the one that moved; a stick held still is latched by
        // pushed and does not fire again.
        for (auto& [id, pad] : pads_) stick(pad);
    }
    // Must follow the sticks, whose arrows are queued in focus_, and precede state_.take(), so
    // that they reach this same update.
    focus_.before_update(rt, state_);
    return state_.take();
}

void InputCollector::drop_pending() {
    state_.drop_pending();
    focus_.drop_pending();
}

}  // namespace tf::sdl
