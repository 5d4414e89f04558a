// Sound on SDL_mixer. Every sound is a chunk on a channel of its own, so a
// one-shot and any number of looped tracks play together and stopping a name
// stops exactly the channels playing that sound.
//
// Nothing here waits: a loader thread, started with the game, opens the
// mixer library and the device and decodes every sound into memory, the
// smallest files (the clicks) first, a track that a play waits for next. A
// looped play of a track still decoding starts, from its beginning, once its
// decode is ready (poll() starts it); a one-shot that is not ready is skipped.
// Decoded chunks are kept for the whole run, so switching tracks never
// decodes again. Without a mixer library or an audio device every call does
// nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/frame.hpp"
#include "platform/sdl/mixer_lib.hpp"
#include "platform/sdl/sound_book.hpp"

namespace tf::sdl {

class Audio {
public:
    Audio() = default;
    ~Audio() { close(); }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Starts the loader thread for the sounds `names`, files NAME.ogg in
    // `sound_dir`. Returns at once.
    void start(std::filesystem::path sound_dir, std::vector<std::string> names);

    // Takes what the loader finished: starts the looped plays that waited for
    // it. Cheap; called once every loop turn.
    void poll();

    void run(const std::vector<SoundCommand>& sounds);
    void play(std::string_view name, bool loop);
    void stop(std::string_view name);

    void pause();   // everything that plays holds where it is
    void resume();

    // How many channels play the sound now (paused ones count).
    int playing(std::string_view name) const;
    // How many of those are paused.
    int paused(std::string_view name) const;
    // True once the device is open and every decode is done; false at once
    // when there is no device. For tests and tools: waits up to `ms`.
    bool wait_loaded(int ms);
    bool is_open() const { return open_; }
    // Ends the loader (after the decode under way) and closes the device;
    // before SDL_Quit. Silent from then on.
    void close();

private:
    struct Done {
        std::string name;
        Mix_Chunk* chunk;  // null: could not be decoded
    };
    enum class Device { Opening, Open, None };

    void load_all();  // the loader thread
    void start_loop(Mix_Chunk* c);

    std::filesystem::path dir_;
    MixerLib mix_;
    SoundBook<Mix_Chunk> book_;  // main thread only
    bool open_ = false;          // main thread's view of the device
    bool paused_ = false;

    // Shared with the loader thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;  // still to decode, next first
    std::vector<Done> done_;
    Device device_ = Device::Opening;
    bool loader_busy_ = false;
    std::atomic<bool> quit_{false};
    std::thread loader_;
};

}  // namespace tf::sdl
