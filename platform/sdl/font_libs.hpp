// SDL_ttf and fontconfig, opened at run time rather than linked: together
// they pull in FreeType, HarfBuzz, GLib and more, megabytes that a cold start
// would read from disk before the first frame, which draws no text. The font
// check opens them on its thread once the first frame is up.
#pragma once

#include <string>

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace tf::sdl {

struct FontLibs {
    decltype(&::TTF_Init) TTF_Init = nullptr;
    decltype(&::TTF_OpenFont) TTF_OpenFont = nullptr;
    decltype(&::TTF_CloseFont) TTF_CloseFont = nullptr;
    decltype(&::TTF_GlyphIsProvided32) TTF_GlyphIsProvided32 = nullptr;
    decltype(&::TTF_RenderUTF8_Blended) TTF_RenderUTF8_Blended = nullptr;
    decltype(&::TTF_RenderUTF8_Blended_Wrapped) TTF_RenderUTF8_Blended_Wrapped = nullptr;

    decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts = nullptr;
    decltype(&::FcConfigDestroy) FcConfigDestroy = nullptr;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
    decltype(&::FcFontMatch) FcFontMatch = nullptr;
    decltype(&::FcNameParse) FcNameParse = nullptr;
    decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
    decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
    decltype(&::FcStrCmpIgnoreCase) FcStrCmpIgnoreCase = nullptr;

    bool ready = false;  // both open, every function found, and the text renderer started
    std::string error;   // else why not
};

// Opened, and the text renderer started, at the first call, from whichever
// thread makes it (the others wait for it); kept until the process ends, so
// that a font opened on one thread can be used on another.
const FontLibs& font_libs();

}  // namespace tf::sdl
