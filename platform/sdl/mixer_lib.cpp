#include "platform/sdl/mixer_lib.hpp"

#include "platform/sdl/run_time_lib.hpp"

namespace tf::sdl {

bool MixerLib::load() {
    if (handle_) return true;
    handle_ = open_first({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer-2.0.so", "libSDL2_mixer.so"});
    if (!handle_) return false;
    const auto find = [](void* handle, const char* name, auto& out) { return find_function(handle, name, out); };
    const bool ok = find(handle_, "Mix_Init", Init) && find(handle_, "Mix_Quit", Quit) &&
                    find(handle_, "Mix_OpenAudio", OpenAudio) && find(handle_, "Mix_CloseAudio", CloseAudio) &&
                    find(handle_, "Mix_AllocateChannels", AllocateChannels) &&
                    find(handle_, "Mix_ReserveChannels", ReserveChannels) &&
                    find(handle_, "Mix_LoadWAV_RW", LoadWAV_RW) && find(handle_, "Mix_FreeChunk", FreeChunk) &&
                    find(handle_, "Mix_PlayChannelTimed", PlayChannelTimed) &&
                    find(handle_, "Mix_HaltChannel", HaltChannel) && find(handle_, "Mix_Playing", Playing) &&
                    find(handle_, "Mix_GetChunk", GetChunk) && find(handle_, "Mix_Pause", Pause) &&
                    find(handle_, "Mix_Resume", Resume) && find(handle_, "Mix_Paused", Paused) &&
                    find(handle_, "Mix_LoadMUS_RW", LoadMUS_RW) && find(handle_, "Mix_FreeMusic", FreeMusic) &&
                    find(handle_, "Mix_PlayMusic", PlayMusic) && find(handle_, "Mix_HaltMusic", HaltMusic) &&
                    find(handle_, "Mix_PlayingMusic", PlayingMusic) && find(handle_, "Mix_PauseMusic", PauseMusic) &&
                    find(handle_, "Mix_ResumeMusic", ResumeMusic) && find(handle_, "Mix_PausedMusic", PausedMusic);
    if (!ok) unload();
    return ok;
}

void MixerLib::unload() {
    if (handle_) SDL_UnloadObject(handle_);
    *this = MixerLib{};
}

}  // namespace tf::sdl
