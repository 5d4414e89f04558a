// SDL_image, opened at run time rather than linked: the game's images are
// all SVG, which SDL_image reads itself, yet linking it loads the PNG, JPEG,
// TIFF and WebP libraries and theirs before the game's first line runs (some
// megabytes from disk on a cold start; some milliseconds even when they
// are in memory). The first image rasterised opens it: on the desktop, the
// prerender thread while the window is made, after SDL's start-up (which may
// fork, and so must have no other thread beside it).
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
