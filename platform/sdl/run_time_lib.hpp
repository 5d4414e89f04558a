// A shared library opened at run time rather than linked, for the ones whose
// chain of dependencies would otherwise be loaded (read from disk, on a cold
// start) before the first frame: the first of its names that opens, and its
// functions looked up by name.
#pragma once

#include <initializer_list>

#include <SDL.h>

namespace tf::sdl {

// The first of `files` that opens, or null.
inline void* open_first(std::initializer_list<const char*> files) {
    for (const char* file : files)
        if (void* handle = SDL_LoadObject(file)) return handle;
    return nullptr;
}

// Looks `name` up in `handle` into `out`; false when it is not there.
template <class F>
bool find_function(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(SDL_LoadFunction(handle, name));
    return out != nullptr;
}

}  // namespace tf::sdl
