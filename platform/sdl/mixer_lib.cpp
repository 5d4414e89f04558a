/*
 * Loads the sound library into a table of function pointers that ends up either complete or empty.
 */
#include "platform/sdl/mixer_lib.hpp"

#include "platform/sdl/run_time_lib.hpp"

namespace tf::sdl {

bool MixerLib::load() {
    // A handle left by an earlier call means a full table, as a failed search clears it below.
    if (handle_) return true;
    handle_ = open_first({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer-2.0.so", "libSDL2_mixer.so"});
    if (!handle_) return false;
// Members lack the library's prefix: TF_FIND(Init) looks up "Mix_Init" and stores it in Init.
#define TF_FIND(name) find_function(handle_, "Mix_" #name, name)
    const bool ok = TF_FIND(Init) && TF_FIND(Quit) && TF_FIND(OpenAudio) && TF_FIND(CloseAudio) &&
                    TF_FIND(AllocateChannels) && TF_FIND(ReserveChannels) && TF_FIND(LoadWAV_RW) &&
                    TF_FIND(FreeChunk) && TF_FIND(PlayChannelTimed) && TF_FIND(HaltChannel) && TF_FIND(Playing) &&
                    TF_FIND(GetChunk) && TF_FIND(Pause) && TF_FIND(Resume) && TF_FIND(Paused) &&
                    TF_FIND(LoadMUS_RW) && TF_FIND(FreeMusic) && TF_FIND(PlayMusic) && TF_FIND(HaltMusic) &&
                    TF_FIND(PlayingMusic) && TF_FIND(PauseMusic) && TF_FIND(ResumeMusic) && TF_FIND(PausedMusic);
#undef TF_FIND
    if (!ok) unload();
    return ok;
}

// Empties the whole table, so any closing calls through its pointers must come first; load() can
// then start again.
void MixerLib::unload() {
    if (handle_) SDL_UnloadObject(handle_);
    *this = MixerLib{};
}

}  // namespace tf::sdl
