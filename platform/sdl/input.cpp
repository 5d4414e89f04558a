/*
 * Maps mouse events from window to canvas coordinates and passes them, with arrow-key presses, to
 * the one InputState that take() and drop_pending() work on.
 */
#include "platform/sdl/input.hpp"

namespace tf::sdl {

// The mapping happens here, not in take(), so box must be the letterbox in force when the event is
// handled.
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
        case SDL_KEYDOWN:
            // A held key sends repeats; skipping them leaves one key() call for each physical
            // press.
            if (e.key.repeat) return;
            switch (e.key.keysym.sym) {
                case SDLK_LEFT: state_.key(Key::Left); return;
                case SDLK_RIGHT: state_.key(Key::Right); return;
                case SDLK_UP: state_.key(Key::Up); return;
                case SDLK_DOWN: state_.key(Key::Down); return;
                default: return;
            }
        default:
            return;
    }
}

Input InputCollector::take() { return state_.take(); }

void InputCollector::drop_pending() { state_.drop_pending(); }

}  // namespace tf::sdl
