#include "platform/sdl/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace tf::sdl {
namespace {

#ifdef __linux__
extern "C" void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card alsa-lib prints a screenful of errors
// when SDL opens the device. SDL loads the same library, so silencing its
// error printer here silences it for SDL too.
void silence_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept open: SDL uses it
    if (!lib) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(quiet_alsa);
}
#else
void silence_alsa() {}
#endif

// Channels 0..kLoopChannels-1 are kept for looped tracks so that a flurry of
// clicks can never take a track's channel; one-shots share the rest.
constexpr int kLoopChannels = 8;
constexpr int kChannels = 32;

}  // namespace

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::open(std::filesystem::path sound_dir) {
    dir_ = std::move(sound_dir);
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kLoopChannels);
    open_ = true;
    return true;
}

Mix_Chunk* Audio::chunk(std::string_view name) {
    if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
    const std::filesystem::path file = dir_ / (std::string(name) + ".ogg");
    Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
    chunks_.emplace(std::string(name), c);  // a failed load is remembered, not retried every frame
    return c;
}

void Audio::run(const std::vector<SoundCommand>& sounds) {
    for (const SoundCommand& s : sounds) {
        if (s.kind == SoundCommand::Kind::Play) play(s.name, s.loop);
        else stop(s.name);
    }
}

void Audio::play(std::string_view name, bool loop) {
    if (!open_) return;
    Mix_Chunk* c = chunk(name);
    if (!c) return;
    if (!loop) {
        Mix_PlayChannel(-1, c, 0);  // no free channel: this one click is skipped
        return;
    }
    // A track started again plays from its beginning, once.
    for (int ch = 0; ch < kLoopChannels; ++ch)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == c) Mix_HaltChannel(ch);
    for (int ch = 0; ch < kLoopChannels; ++ch) {
        if (!Mix_Playing(ch)) {
            Mix_PlayChannel(ch, c, -1);
            looped_[std::string(name)] = true;
            return;
        }
    }
}

void Audio::stop(std::string_view name) {
    if (!open_) return;
    auto it = chunks_.find(name);
    if (it == chunks_.end() || !it->second) return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_GetChunk(ch) == it->second && Mix_Playing(ch)) Mix_HaltChannel(ch);
    release_if_idle(name);
}

// A track is a large decoded buffer; once stopped it is freed and decoded
// again when next played. Clicks stay loaded.
void Audio::release_if_idle(std::string_view name) {
    auto lit = looped_.find(name);
    if (lit == looped_.end()) return;
    auto it = chunks_.find(name);
    Mix_FreeChunk(it->second);  // halts any channel still playing it
    chunks_.erase(it);
    looped_.erase(lit);
}

int Audio::playing(std::string_view name) const {
    if (!open_) return 0;
    auto it = chunks_.find(name);
    if (it == chunks_.end() || !it->second) return 0;
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch) n += Mix_Playing(ch) && Mix_GetChunk(ch) == it->second;
    return n;
}

void Audio::pause() {
    if (open_) Mix_Pause(-1);
}

void Audio::resume() {
    if (open_) Mix_Resume(-1);
}

}  // namespace tf::sdl
