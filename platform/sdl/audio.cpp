#include "platform/sdl/audio.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <SDL.h>

#ifdef __linux__
#include <dlfcn.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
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

void Audio::free_sound(const Sound& s) {
    if (s.chunk) mix_.FreeChunk(s.chunk);
    if (s.music) mix_.FreeMusic(s.music);
}

void Audio::close() {
    if (loader_.joinable()) {
        quit_ = true;  // the load under way finishes, no other starts
        loader_.join();
    }
    if (!mix_.loaded()) return;
    if (open_ || device_ == Device::Open) {
        mix_.HaltChannel(-1);
        mix_.HaltMusic();
        for (const Sound& s : loaded_) free_sound(s);
        for (const Done& d : done_) free_sound(d.sound);
        mix_.CloseAudio();
        mix_.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    book_ = {};
    loaded_.clear();
    music_on_ = nullptr;
    done_.clear();
    open_ = false;
    device_ = Device::None;
    // The library stays loaded: unloading it gains nothing at exit.
}

void Audio::start(std::filesystem::path sound_dir, std::vector<std::string> names, std::uintmax_t stream_from_bytes,
                  std::shared_future<void> go) {
    if (loader_.joinable()) return;
    dir_ = std::move(sound_dir);
    // Smallest first: the clicks are ready within milliseconds of the device.
    std::vector<std::pair<std::uintmax_t, std::string>> by_size;
    for (std::string& n : names) {
        std::error_code ec;
        std::uintmax_t size = std::filesystem::file_size(dir_ / (n + ".ogg"), ec);
        by_size.emplace_back(ec ? 0 : size, std::move(n));
    }
    std::stable_sort(by_size.begin(), by_size.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [size, n] : by_size) {
        book_.expect(n);
        queue_.push_back({std::move(n), size >= stream_from_bytes});
    }
    loader_busy_ = true;
    loader_ = std::thread([this, go = std::move(go)] {
        if (go.valid()) go.wait();
        load_all();
        SDL_TLSCleanup();  // SDL's per-thread error text, kept for threads it did not start
    });
}

void Audio::load_all() {
    bool ok = mix_.load();
    if (ok) {
        silence_alsa();
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (ok) {
            mix_.Init(MIX_INIT_OGG);
            if (mix_.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
                mix_.Quit();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                ok = false;
            } else {
                mix_.AllocateChannels(kChannels);
                mix_.ReserveChannels(kLoopChannels);
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        device_ = ok ? Device::Open : Device::None;
        if (!ok) {
            queue_.clear();
            loader_busy_ = false;
        }
    }
    changed_.notify_all();
    if (!ok) return;

    for (;;) {
        Pending next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || quit_) break;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::string file = (dir_ / (next.name + ".ogg")).string();
        Sound s;
        // A stream keeps its file open and decodes as it plays.
        if (next.stream) s.music = mix_.LoadMUS_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
        else s.chunk = mix_.LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
        {
            std::lock_guard lock(mutex_);
            done_.push_back({std::move(next.name), s});
        }
        changed_.notify_all();
    }
#if defined(__GLIBC__)
    // The codecs' set-up and decode buffers are freed by now; hand the pages
    // back instead of keeping them for allocations that will not come.
    malloc_trim(0);
#endif
    {
        std::lock_guard lock(mutex_);
        loader_busy_ = false;
    }
    changed_.notify_all();
}

void Audio::poll() {
    if (!loader_.joinable() || quit_) return;
    std::vector<Done> done;
    Device device;
    {
        std::lock_guard lock(mutex_);
        device = device_;
        done.swap(done_);
    }
    if (!open_) {
        if (device == Device::None) book_.give_up();
        if (device != Device::Open) return;
        open_ = true;
        if (paused_) {
            mix_.Pause(-1);
            mix_.PauseMusic();
        }
    }
    for (const Done& d : done) {
        Sound* s = nullptr;
        if (d.sound.chunk || d.sound.music) s = &loaded_.emplace_back(d.sound);
        if (Sound* start = book_.arrived(d.name, s)) start_loop(start);
    }
}

bool Audio::wait_loaded(int ms) {
    std::unique_lock lock(mutex_);
    const bool ok = changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return device_ == Device::None || (device_ == Device::Open && !loader_busy_);
    });
    lock.unlock();
    poll();
    return ok && open_;
}

void Audio::run(const std::vector<SoundCommand>& sounds) {
    for (const SoundCommand& s : sounds) {
        if (s.kind == SoundCommand::Kind::Play) play(s.name, s.loop);
        else stop(s.name);
    }
}

void Audio::play(std::string_view name, bool loop) {
    Sound* s = book_.play(name, loop);
    if (!s) {
        if (loop && book_.waiting(name)) {
            // Load the waited-for track next.
            std::lock_guard lock(mutex_);
            auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.name == name; });
            if (it != queue_.end() && it != queue_.begin()) {
                Pending p = std::move(*it);
                queue_.erase(it);
                queue_.push_front(std::move(p));
            }
        }
        return;
    }
    if (loop) {
        start_loop(s);
    } else if (s->chunk) {
        mix_.PlayChannelTimed(-1, s->chunk, 0, -1);  // no free channel: this one click is skipped
    } else {
        // A long sound played once takes the stream, as a track would.
        mix_.PlayMusic(s->music, 0);
        music_on_ = s;
        if (paused_) mix_.PauseMusic();
    }
}

void Audio::start_loop(Sound* s) {
    if (s->music) {
        // The stream plays one sound: this replaces whatever track played,
        // or starts this one again from its beginning.
        mix_.PlayMusic(s->music, -1);
        music_on_ = s;
        if (paused_) mix_.PauseMusic();
        return;
    }
    // A looped chunk started again plays from its beginning, once.
    for (int ch = 0; ch < kLoopChannels; ++ch)
        if (mix_.Playing(ch) && mix_.GetChunk(ch) == s->chunk) mix_.HaltChannel(ch);
    for (int ch = 0; ch < kLoopChannels; ++ch) {
        if (!mix_.Playing(ch)) {
            mix_.PlayChannelTimed(ch, s->chunk, -1, -1);
            if (paused_) mix_.Pause(ch);
            return;
        }
    }
}

void Audio::stop(std::string_view name) {
    Sound* s = book_.stop(name);
    if (!s) return;
    if (s->music) {
        if (music_on_ == s) {
            mix_.HaltMusic();
            music_on_ = nullptr;
        }
        return;
    }
    for (int ch = 0; ch < kChannels; ++ch)
        if (mix_.GetChunk(ch) == s->chunk && mix_.Playing(ch)) mix_.HaltChannel(ch);
}

int Audio::channels_playing(const Mix_Chunk* c, bool paused_only) const {
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch)
        n += mix_.Playing(ch) && mix_.GetChunk(ch) == c && (!paused_only || mix_.Paused(ch));
    return n;
}

int Audio::playing(std::string_view name) const {
    const Sound* s = book_.ready(name);
    if (!s) return 0;
    if (s->music) return music_on_ == s && mix_.PlayingMusic();
    return channels_playing(s->chunk, false);
}

int Audio::paused(std::string_view name) const {
    const Sound* s = book_.ready(name);
    if (!s) return 0;
    if (s->music) return music_on_ == s && mix_.PlayingMusic() && mix_.PausedMusic();
    return channels_playing(s->chunk, true);
}

void Audio::pause() {
    paused_ = true;
    if (!open_) return;
    mix_.Pause(-1);
    mix_.PauseMusic();
}

void Audio::resume() {
    paused_ = false;
    if (!open_) return;
    mix_.Resume(-1);
    mix_.ResumeMusic();
}

}  // namespace tf::sdl
