#include "platform/sdl/input.hpp"

namespace tf::sdl {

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
        default:
            return;
    }
}

Input InputCollector::take(const Runtime& rt) {
    focus_.before_update(rt, state_);
    return state_.take();
}

void InputCollector::drop_pending() {
    state_.drop_pending();
    focus_.drop_pending();
}

}  // namespace tf::sdl
