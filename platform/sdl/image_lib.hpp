// SDL_image, opened at run time rather than linked: the game's images are
// all SVG, which SDL_image reads itself, yet linking it loads the PNG, JPEG,
// TIFF and WebP libraries and theirs before the game's first line runs (some
// megabytes from disk on a cold start). The desktop opens it on a thread
// while the display is being opened.
#pragma once

#include <string>

struct SDL_Surface;
struct SDL_RWops;

namespace tf::sdl {

struct ImageLib {
    SDL_Surface* (*IMG_LoadSizedSVG_RW)(SDL_RWops* src, int width, int height) = nullptr;
    bool ready = false;  // opened and the function found
    std::string error;   // else why not
};

// Opened at the first call, from whichever thread makes it (the others wait
// for it); kept until the process ends.
const ImageLib& image_lib();

}  // namespace tf::sdl
