#include "platform/sdl/mixer_lib.hpp"

#include "platform/sdl/run_time_lib.hpp"

namespace tf::sdl {

bool MixerLib::load() {
    if (handle_) return true;
    handle_ = open_first({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer-2.0.so", "libSDL2_mixer.so"});
    if (!handle_) return false;
    const bool ok = find_function(handle_, "Mix_Init", Init) && find_function(handle_, "Mix_Quit", Quit) &&
                    find_function(handle_, "Mix_OpenAudio", OpenAudio) &&
                    find_function(handle_, "Mix_CloseAudio", CloseAudio) &&
                    find_function(handle_, "Mix_AllocateChannels", AllocateChannels) &&
                    find_function(handle_, "Mix_ReserveChannels", ReserveChannels) &&
                    find_function(handle_, "Mix_LoadWAV_RW", LoadWAV_RW) &&
                    find_function(handle_, "Mix_FreeChunk", FreeChunk) &&
                    find_function(handle_, "Mix_PlayChannelTimed", PlayChannelTimed) &&
                    find_function(handle_, "Mix_HaltChannel", HaltChannel) &&
                    find_function(handle_, "Mix_Playing", Playing) &&
                    find_function(handle_, "Mix_GetChunk", GetChunk) && find_function(handle_, "Mix_Pause", Pause) &&
                    find_function(handle_, "Mix_Resume", Resume) && find_function(handle_, "Mix_Paused", Paused) &&
                    find_function(handle_, "Mix_LoadMUS_RW", LoadMUS_RW) &&
                    find_function(handle_, "Mix_FreeMusic", FreeMusic) &&
                    find_function(handle_, "Mix_PlayMusic", PlayMusic) &&
                    find_function(handle_, "Mix_HaltMusic", HaltMusic) &&
                    find_function(handle_, "Mix_PlayingMusic", PlayingMusic) &&
                    find_function(handle_, "Mix_PauseMusic", PauseMusic) &&
                    find_function(handle_, "Mix_ResumeMusic", ResumeMusic) &&
                    find_function(handle_, "Mix_PausedMusic", PausedMusic);
    if (!ok) unload();
    return ok;
}

void MixerLib::unload() {
    if (handle_) SDL_UnloadObject(handle_);
    *this = MixerLib{};
}

}  // namespace tf::sdl
