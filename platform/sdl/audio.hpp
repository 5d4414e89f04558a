// Sound on SDL_mixer. Every sound is a chunk on a channel of its own, so a
// one-shot and any number of looped tracks play together and stopping a name
// stops exactly the channels playing that sound. Without an audio device
// every call does nothing.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.hpp"

struct Mix_Chunk;

namespace tf::sdl {

class Audio {
public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; false (and silence from then on) when there is none.
    bool open(std::filesystem::path sound_dir);
    bool is_open() const { return open_; }

    void run(const std::vector<SoundCommand>& sounds);
    void play(std::string_view name, bool loop);
    void stop(std::string_view name);

    void pause();   // everything that plays holds where it is
    void resume();

    // How many channels play the sound now (paused ones count).
    int playing(std::string_view name) const;

private:
    Mix_Chunk* chunk(std::string_view name);
    void release_if_idle(std::string_view name);

    bool open_ = false;
    std::filesystem::path dir_;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;  // null: could not be loaded
    std::map<std::string, bool, std::less<>> looped_;          // names last started looped
};

}  // namespace tf::sdl
