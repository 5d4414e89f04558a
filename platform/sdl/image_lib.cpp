/*
 * Opens the image library once, looks up its SVG rasteriser and keeps the outcome, success or
 * failure, for later calls of image_lib().
 */
#include "platform/sdl/image_lib.hpp"

#include <mutex>

#include "platform/sdl/run_time_lib.hpp"

namespace tf::sdl {
namespace {

ImageLib open_image_lib() {
    ImageLib l;
    void* handle = open_first({"libSDL2_image-2.0.so.0", "libSDL2_image-2.0.so", "libSDL2_image.so"});
    if (!handle || !find_function(handle, "IMG_LoadSizedSVG_RW", l.IMG_LoadSizedSVG_RW)) {
        l.error = SDL_GetError();
        if (handle) SDL_UnloadObject(handle);
        // Built anew without the function pointer, so a failed result carries nothing but the
        // reason.
        return ImageLib{nullptr, false, l.error};
    }
    l.ready = true;
    return l;
}

}  // namespace

const ImageLib& image_lib() {
    static ImageLib lib;
    static std::once_flag once;
    std::call_once(once, [] { lib = open_image_lib(); });
    return lib;
}

}  // namespace tf::sdl
