#include "platform/sdl/window_identity.hpp"

#include <cstdlib>

#include <SDL.h>

#include "platform/sdl/image_lib.hpp"

namespace tf::sdl {

void name_window_class(std::string_view application_id) {
    // SDL 2 reads these from the environment when it opens the display; the
    // last argument keeps a value the player set.
    const std::string id(application_id);
    ::setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);
}

std::string set_window_icon(SDL_Window* window, const std::filesystem::path& svg) {
    constexpr int kSize = 64;  // sharp in a taskbar; a window manager scales it from there
    SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
    if (!rw) return svg.string() + ": " + SDL_GetError();
    const ImageLib& img = image_lib();
    SDL_Surface* icon = img.ready ? img.IMG_LoadSizedSVG_RW(rw, kSize, kSize) : nullptr;
    SDL_RWclose(rw);
    if (!icon)
        return svg.string() + ": not an image the game can read (" + (img.ready ? SDL_GetError() : img.error) + ")";
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return {};
}

}  // namespace tf::sdl
