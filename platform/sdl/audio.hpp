// Sound on SDL_mixer. The long sounds (the background tracks) stream through
// the mixer's one music stream: a track is opened, never decoded whole, and a
// looped play of one replaces the one playing, so two tracks never sound at
// once. The short ones (the clicks) are decoded chunks, each play on a free
// channel over the track; stopping a name stops exactly what plays it.
//
// Nothing here waits: a loader thread, started with the game, opens the
// mixer library and the device, then decodes each short sound and opens each
// long one, the smallest files (the clicks) first, a track that a play waits
// for next. A looped play of a sound not ready yet starts, from its
// beginning, once it is (poll() starts it); a one-shot that is not ready is
// skipped. Without a mixer library or an audio device every call does
// nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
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

    // Files of at least this many bytes stream; smaller ones are decoded.
    // A second of the game's music is 20 to 30 KB, its clicks 5 to 9 KB.
    static constexpr std::uintmax_t kStreamFromBytes = 64 * 1024;

    // Starts the loader thread for the sounds `names`, files NAME.ogg in
    // `sound_dir`. Returns at once. With `go`, the thread waits for it
    // before it begins.
    void start(std::filesystem::path sound_dir, std::vector<std::string> names,
               std::uintmax_t stream_from_bytes = kStreamFromBytes, std::shared_future<void> go = {});

    // Takes what the loader finished: starts the looped plays that waited for
    // it. Cheap; called once every loop turn.
    void poll();

    void run(const std::vector<SoundCommand>& sounds);
    void play(std::string_view name, bool loop);
    void stop(std::string_view name);

    void pause();   // everything that plays holds where it is
    void resume();

    // How many channels (the music stream counts as one) play the sound now;
    // paused ones count.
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
    // One loaded sound: a decoded chunk or an opened stream.
    struct Sound {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
    };
    struct Pending {
        std::string name;
        bool stream;
    };
    struct Done {
        std::string name;
        Sound sound;  // neither: could not be loaded
    };
    enum class Device { Opening, Open, None };

    void load_all();  // the loader thread
    void start_loop(Sound* s);
    void free_sound(const Sound& s);
    int channels_playing(const Mix_Chunk* c, bool paused_only) const;

    std::filesystem::path dir_;
    MixerLib mix_;
    SoundBook<Sound> book_;    // main thread only
    std::deque<Sound> loaded_;  // what book_ points at (a deque: stable)
    const Sound* music_on_ = nullptr;  // the stream last started, until stopped
    bool open_ = false;        // main thread's view of the device
    bool paused_ = false;

    // Shared with the loader thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> queue_;  // still to load, next first
    std::vector<Done> done_;
    Device device_ = Device::Opening;
    bool loader_busy_ = false;
    std::atomic<bool> quit_{false};
    std::thread loader_;
};

}  // namespace tf::sdl
