#include "platform/sdl/input.hpp"

#include <utility>

namespace tf::sdl {

void InputCollector::handle(const SDL_Event& e, const common::Letterbox& box) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) return;
            pointer_.pressed = true;
            pointer_.down = true;
            pointer_.x = pointer_.press_x = box.canvas_x(e.button.x);
            pointer_.y = pointer_.press_y = box.canvas_y(e.button.y);
            return;
        case SDL_MOUSEBUTTONUP:
            // An up without our own down (the press began outside the window) is no release.
            if (e.button.button != SDL_BUTTON_LEFT || !pointer_.down) return;
            pointer_.released = true;
            pointer_.down = false;
            pointer_.x = box.canvas_x(e.button.x);
            pointer_.y = box.canvas_y(e.button.y);
            return;
        case SDL_MOUSEMOTION:
            pointer_.x = box.canvas_x(e.motion.x);
            pointer_.y = box.canvas_y(e.motion.y);
            return;
        case SDL_KEYDOWN:
            if (e.key.repeat) return;
            switch (e.key.keysym.sym) {
                case SDLK_LEFT: keys_.push_back(Key::Left); return;
                case SDLK_RIGHT: keys_.push_back(Key::Right); return;
                case SDLK_UP: keys_.push_back(Key::Up); return;
                case SDLK_DOWN: keys_.push_back(Key::Down); return;
                default: return;
            }
        default:
            return;
    }
}

Input InputCollector::take() {
    Input in;
    in.pointer = pointer_;
    in.keys = std::move(keys_);
    keys_.clear();
    pointer_.pressed = pointer_.released = false;
    return in;
}

void InputCollector::drop_pending() {
    pointer_.pressed = pointer_.released = false;
    keys_.clear();
}

}  // namespace tf::sdl
