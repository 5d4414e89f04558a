/*
 * Finds two shared libraries by name, fills one table of function pointers from them and starts
 * the text renderer, all or nothing: the result either has ready set or carries just an error
 * text. font_libs() runs this once and gives every caller the same table; a failure is kept too,
 * not retried.
 */
#include "platform/sdl/font_libs.hpp"

#include <mutex>

#include "platform/sdl/run_time_lib.hpp"

namespace tf::sdl {
namespace {

FontLibs open_font_libs() {
    FontLibs l;
    void* ttf = open_first({"libSDL2_ttf-2.0.so.0", "libSDL2_ttf-2.0.so", "libSDL2_ttf.so"});
    void* fc = open_first({"libfontconfig.so.1", "libfontconfig.so"});
    if (!ttf || !fc) {
        // Copied at once, since later SDL calls on this thread can overwrite the message.
        l.error = SDL_GetError();
        if (ttf) SDL_UnloadObject(ttf);
        if (fc) SDL_UnloadObject(fc);
        return l;
    }
#define TF_FIND(handle, name) find_function(handle, #name, l.name)
    const bool found = TF_FIND(ttf, TTF_Init) && TF_FIND(ttf, TTF_OpenFont) && TF_FIND(ttf, TTF_CloseFont) &&
                       TF_FIND(ttf, TTF_GlyphIsProvided32) && TF_FIND(ttf, TTF_RenderUTF8_Blended) &&
                       TF_FIND(ttf, TTF_RenderUTF8_Blended_Wrapped) && TF_FIND(fc, FcInitLoadConfigAndFonts) &&
                       TF_FIND(fc, FcConfigDestroy) && TF_FIND(fc, FcConfigSubstitute) &&
                       TF_FIND(fc, FcDefaultSubstitute) && TF_FIND(fc, FcFontMatch) && TF_FIND(fc, FcNameParse) &&
                       TF_FIND(fc, FcPatternDestroy) && TF_FIND(fc, FcPatternGetString) &&
                       TF_FIND(fc, FcStrCmpIgnoreCase);
#undef TF_FIND
    if (!found || l.TTF_Init() != 0) {
        // A fresh value, because l may already hold pointers into the libraries about to be
        // unloaded.
        FontLibs failed;
        failed.error = SDL_GetError();
        SDL_UnloadObject(ttf);
        SDL_UnloadObject(fc);
        return failed;
    }
    l.ready = true;
    return l;
}

}  // namespace

const FontLibs& font_libs() {
    static FontLibs libs;
    static std::once_flag once;
    std::call_once(once, [] { libs = open_font_libs(); });
    return libs;
}

}  // namespace tf::sdl
