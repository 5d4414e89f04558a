#include "platform/sdl/audio.hpp"

#include <algorithm>
#include <chrono>

#include <SDL.h>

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

void Audio::close() {
    if (loader_.joinable()) {
        quit_ = true;  // the decode under way finishes, no other starts
        loader_.join();
    }
    if (!mix_.loaded()) return;
    if (open_ || device_ == Device::Open) {
        mix_.HaltChannel(-1);
        for (Mix_Chunk* c : book_.chunks()) mix_.FreeChunk(c);
        for (const Done& d : done_)
            if (d.chunk) mix_.FreeChunk(d.chunk);
        mix_.CloseAudio();
        mix_.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    book_ = {};
    done_.clear();
    open_ = false;
    device_ = Device::None;
    // The library stays loaded: unloading it gains nothing at exit.
}

void Audio::start(std::filesystem::path sound_dir, std::vector<std::string> names) {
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
        queue_.push_back(std::move(n));
    }
    loader_busy_ = true;
    loader_ = std::thread([this] {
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
        std::string name;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || quit_) {
                loader_busy_ = false;
                break;
            }
            name = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::string file = (dir_ / (name + ".ogg")).string();
        Mix_Chunk* c = mix_.LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
        {
            std::lock_guard lock(mutex_);
            done_.push_back({std::move(name), c});
        }
        changed_.notify_all();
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
        if (paused_) mix_.Pause(-1);
    }
    for (const Done& d : done)
        if (Mix_Chunk* c = book_.arrived(d.name, d.chunk)) start_loop(c);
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
    Mix_Chunk* c = book_.play(name, loop);
    if (!c) {
        if (loop && book_.waiting(name)) {
            // Decode the waited-for track next.
            std::lock_guard lock(mutex_);
            auto it = std::find(queue_.begin(), queue_.end(), name);
            if (it != queue_.end() && it != queue_.begin()) {
                std::string n = std::move(*it);
                queue_.erase(it);
                queue_.push_front(std::move(n));
            }
        }
        return;
    }
    if (!loop) {
        mix_.PlayChannelTimed(-1, c, 0, -1);  // no free channel: this one click is skipped
        return;
    }
    start_loop(c);
}

void Audio::start_loop(Mix_Chunk* c) {
    // A track started again plays from its beginning, once.
    for (int ch = 0; ch < kLoopChannels; ++ch)
        if (mix_.Playing(ch) && mix_.GetChunk(ch) == c) mix_.HaltChannel(ch);
    for (int ch = 0; ch < kLoopChannels; ++ch) {
        if (!mix_.Playing(ch)) {
            mix_.PlayChannelTimed(ch, c, -1, -1);
            if (paused_) mix_.Pause(ch);
            return;
        }
    }
}

void Audio::stop(std::string_view name) {
    Mix_Chunk* c = book_.stop(name);
    if (!c) return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (mix_.GetChunk(ch) == c && mix_.Playing(ch)) mix_.HaltChannel(ch);
}

int Audio::playing(std::string_view name) const {
    Mix_Chunk* c = book_.ready(name);
    if (!c) return 0;
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch) n += mix_.Playing(ch) && mix_.GetChunk(ch) == c;
    return n;
}

int Audio::paused(std::string_view name) const {
    Mix_Chunk* c = book_.ready(name);
    if (!c) return 0;
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch) n += mix_.Playing(ch) && mix_.GetChunk(ch) == c && mix_.Paused(ch);
    return n;
}

void Audio::pause() {
    paused_ = true;
    if (open_) mix_.Pause(-1);
}

void Audio::resume() {
    paused_ = false;
    if (open_) mix_.Resume(-1);
}

}  // namespace tf::sdl
