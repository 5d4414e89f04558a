#define SDL_MAIN_HANDLED
#include "platform/sdl/desktop.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <sys/stat.h>
#include <cerrno>

#include <optional>

#include "platform/common/clock_seed.hpp"
#include "platform/common/fixed_step.hpp"
#include "platform/common/letterbox.hpp"
#include "platform/common/present_gate.hpp"
#include "platform/common/replay.hpp"
#include "platform/common/rest_batch.hpp"
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/sdl/assets.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/command_line.hpp"
#include "platform/sdl/data_folder.hpp"
#include "platform/sdl/frame_log.hpp"
#include "platform/sdl/input.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/screen_preview.hpp"
#include "platform/sdl/version.hpp"
#include "platform/sdl/window_identity.hpp"
#include "store/settings.hpp"

namespace tf::sdl {
namespace {
void keep_end_signals_caught();
}  // namespace

struct Desktop::Impl {
    const GameDescription* game = nullptr;  // the game's own: its name, its variables, its icon
    Assets assets;
    AssetCheck check;       // the fonts and sounds, after the first frame
    bool checked = false;   // every file checked and found good
    SDL_Window* window = nullptr;  // made with the first frame
    int window_w = 0, window_h = 0;
    SDL_Renderer* sdl_renderer = nullptr;
    std::unique_ptr<Renderer> renderer;
    Audio audio;
    Canvas canvas;  // the game's
    common::Letterbox box;
    DataFolder data;                   // no dir: playing without saving
    std::unique_ptr<FolderLock> lock;  // held on data.dir while the game runs
    // After the lock, so that it ends first: its last write is on the disk
    // before another copy may take the folder.
    std::shared_ptr<SettingsStore> store;
    // The check's and the sound loader's threads are made with the window,
    // while no other thread loads a library (a thread made while one does
    // waits for it), and begin once the first frame is up.
    std::promise<void> first_frame;
    std::shared_future<void> after_first_frame = first_frame.get_future().share();
    bool first_frame_up = false;

    void begin_after_first_frame() {
        if (first_frame_up) return;
        first_frame_up = true;
        first_frame.set_value();
    }

    ~Impl() {
        begin_after_first_frame();  // so that the threads waiting for it can end
        audio.close();  // its loader thread ends before SDL does
        check.finish();  // its thread uses the text renderer
        renderer.reset();
        if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
        if (window) SDL_DestroyWindow(window);
        // The last write goes to the disk while SDL's handlers still turn a
        // signal into a quit event, and the game's own catch them after.
        if (store) store->finish();
        SDL_Quit();
        keep_end_signals_caught();
    }

    // The sounds named by the asset folder's sounds.manifest.
    std::vector<std::string> sound_names() const { return assets.sounds; }

    void relayout() {
        if (!sdl_renderer) return;  // made with the first frame
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (SDL_GetRendererOutputSize(sdl_renderer, &ow, &oh) != 0) {
            ow = ww;
            oh = wh;
        }
        box = common::Letterbox::fit(canvas, ww, wh, ow, oh);
        renderer->set_layout(box);
    }

    // The window's renderer, made while the first frame's images are
    // rasterised on the prerender thread at the scale the window's size
    // promises (made again at the true one if the output differs).
    // The window is made for the renderer it gets (OpenGL where that is
    // there), so that the renderer never makes it again under a new id.
    // "" when both are there, else what failed.
    std::string make_renderer(const std::vector<DrawCommand>& first) {
        renderer->prerender_for(first);
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        const std::string title(game->name);
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_w, window_h,
                                  flags | SDL_WINDOW_OPENGL);
        if (!window)
            window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_w, window_h, flags);
        if (!window) return std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_SetWindowMinimumSize(window, 160, 284);
        sdl_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdl_renderer) sdl_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!sdl_renderer) return std::string("cannot draw into the window (") + SDL_GetError() + ")";
        renderer->attach(sdl_renderer);
        relayout();
        check.start(assets, after_first_frame);
        audio.start(assets.dir / "sounds", sound_names(), Audio::kStreamFromBytes, after_first_frame);
        return "";
    }

    // The window's icon, rasterised on the main thread (about a millisecond):
    // set in the first turn after the first frame's that draws nothing (or
    // half a second on, on a screen that never rests), so that no frame waits for it.
    bool icon_shown = false;
    int turns_without_icon = 0;
    void show_icon() {
        icon_shown = true;
        if (const std::string problem = set_window_icon(window, assets.dir / game->icon); !problem.empty())
            std::fprintf(stderr, "%s: the window shows no icon (%s)\n", std::string(game->program).c_str(), problem.c_str());
    }

    // Fonts found by the check are handed to the renderer; a frame with text
    // waits for them (only one in the first moments of a run could).
    void take_fonts(const std::vector<DrawCommand>& draws) {
        if (!assets.fonts.empty()) return;
        bool text = false;
        for (const DrawCommand& c : draws) text = text || std::holds_alternative<DrawText>(c);
        if (!text && !(check.started() && check.fonts_ready())) return;
        check.start(assets);
        begin_after_first_frame();  // a first frame with text waits for the fonts
        assets.fonts = check.wait_fonts();
    }

    // "" while the check goes on or found nothing wrong; else the message.
    std::string check_result() {
        if (checked || !check.done() || !renderer->all_checked()) return "";
        checked = true;
        std::vector<std::string> problems = renderer->sprite_problems();
        for (std::string& p : check.problems()) problems.push_back(std::move(p));
        return problems.empty() ? "" : missing_assets_message(assets.dir, problems);
    }
};

namespace {

// --- every way the game ends waits for its settings writer -------------------

// Set by SIGHUP (the terminal the game was started from closed) and SIGQUIT:
// the game ends as on SIGTERM, which SDL turns into a quit event.
volatile std::sig_atomic_t g_end_signal = 0;

extern "C" void on_end_signal(int sig) { g_end_signal = sig; }

void handle_end_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
    // A message on a stderr that nobody reads (a closed pipe) must not end
    // the game: the write fails, and the game plays on.
    std::signal(SIGPIPE, SIG_IGN);
}

// SDL_Quit puts the default handlers of SIGINT and SIGTERM back: from then on
// until the process ends they are the game's own, so that a second signal (a
// logout sends one after closing the window) cannot cut the last write.
void keep_end_signals_caught() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM}) ::sigaction(sig, &sa, nullptr);
}

// Xlib ends the process with exit() on a lost connection (the server gone,
// the client killed) and on an X error; neither returns to the loop. The
// store's writer is waited for at exit, as the game's own end does.
std::weak_ptr<SettingsStore>& store_at_exit() {
    static auto* store = new std::weak_ptr<SettingsStore>;  // never destroyed: used by exit()
    return *store;
}

extern "C" void finish_store_at_exit() {
    if (const auto store = store_at_exit().lock()) store->finish();
}

void finish_store_on_exit(const std::shared_ptr<SettingsStore>& store) {
    static const bool registered = std::atexit(finish_store_at_exit) == 0;
    (void)registered;
    store_at_exit() = store;
}
#if defined(__GLIBC__)
constexpr int kMmapFromBytes = 512 * 1024;
#endif

// A message box does not wrap its text and has its own title (the game's
// name): break after the first colon and between items.
std::string wrap_for_box(std::string message) {
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 'a' + 'A');
    std::string out;
    std::size_t line = 0;
    bool broke = false;
    for (std::size_t i = 0; i < message.size(); ++i) {
        out += message[i];
        ++line;
        const bool space_next = i + 1 < message.size() && message[i + 1] == ' ';
        if (space_next && ((message[i] == ':' && !broke) || (message[i] == ',' && line > 50))) {
            out += '\n';
            line = 0;
            broke = true;
            ++i;  // the space after it
        }
    }
    return out;
}

// stderr first (after the program's name), the one channel that always
// works; then a message box for a player who started the game from a menu,
// and a word on stderr about whether that box could be shown (it cannot
// without a display, nor where the desktop's dialog helper is missing).
void fail(const GameDescription& game, const std::string& message, bool box) {
    const std::string program(game.program);
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    if (!box) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, std::string(game.name).c_str(), wrap_for_box(message).c_str(),
                                 nullptr) == 0)
        std::fprintf(stderr, "%s: the message was also shown in a window\n", program.c_str());
    else
        std::fprintf(stderr, "%s: the message could not also be shown in a window (%s)\n", program.c_str(), SDL_GetError());
}

// The game's PREFIX_WINDOW=WxH (TWOFOLD_WINDOW) sets the first window size
// (for tools and tests); otherwise the window is as tall as fits the screen
// comfortably, up to the canvas's own size.
void initial_size(const GameDescription& game, const Canvas& canvas, int& w, int& h) {
    if (const char* env = std::getenv((std::string(game.variable_prefix) + "WINDOW").c_str())) {
        int ew = 0, eh = 0;
        if (std::sscanf(env, "%dx%d", &ew, &eh) == 2 && ew > 0 && eh > 0 && ew <= 16384 && eh <= 16384) {
            w = ew;
            h = eh;
            return;
        }
    }
    h = canvas.height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
        h = std::min(h, static_cast<int>(usable.h * 0.9));
    h = std::max(h, 284);
    w = static_cast<int>(std::lround(static_cast<double>(h) * canvas.width / std::max(canvas.height, 1)));
}

// SDL falls back to an invisible off-screen driver when there is no display;
// the game must not run unseen, so unless SDL_VIDEODRIVER asks for a driver
// only the ones that show a window are tried. Wayland is tried only where a
// session could have it (libwayland complains on stderr otherwise).
void choose_video_drivers() {
    if (const char* env = std::getenv("SDL_VIDEODRIVER"); env && *env) return;
    const bool wayland_possible = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !wayland_possible) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    if (!list.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
}

// A display that is named may refuse its first connection (a server still
// starting, or busy at that moment): tried again for about a second before
// the game says there is none. Without a display named it fails at once.
bool init_video() {
    const auto named = [](const char* v) {
        const char* value = std::getenv(v);
        return value && *value;
    };
    const bool display_named = named("DISPLAY") || named("WAYLAND_DISPLAY");
    for (int attempt = 0;; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        if (!display_named || attempt == 5) return false;
        SDL_Delay(200);
    }
}

std::filesystem::path exe_dir() {
    std::filesystem::path dir;
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
    }
    return dir;
}

// The run's replay: to `record` when asked, and as replay-1.txt of the
// folder's replays/, the older two moved on to replay-2.txt and replay-3.txt
// (the fourth is replaced). After the last frame, so no frame waits for it.
void keep_replay(const GameDescription& game, const std::string& text, const std::filesystem::path& data,
                 const std::string& record) {
    const std::string program(game.program);
    std::string why;
    if (!record.empty() && !common::write_file_atomically(record, text, &why))
        std::fprintf(stderr, "%s: cannot write the replay: %s\n", program.c_str(), why.c_str());
    if (data.empty()) return;
    const std::filesystem::path dir = data / "replays";
    std::error_code ec;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;  // the settings said it already
    std::filesystem::rename(dir / "replay-2.txt", dir / "replay-3.txt", ec);
    std::filesystem::rename(dir / "replay-1.txt", dir / "replay-2.txt", ec);
    if (!common::write_file_atomically(dir / "replay-1.txt", text, &why))
        std::fprintf(stderr, "%s: cannot keep the replay: %s\n", program.c_str(), why.c_str());
}

}  // namespace

std::uint64_t clock_seed() {
    return common::clock_seed(SDL_GetPerformanceCounter(),
                              static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Desktop::~Desktop() = default;

std::unique_ptr<Desktop> Desktop::open(const GameDescription& game) {
    SDL_SetMainReady();
    auto impl = std::make_unique<Impl>();
    impl->game = &game;
    impl->canvas = game.canvas;
    const auto fail = [&game](const std::string& message, bool box) { sdl::fail(game, message, box); };
    // The store's messages, as every other, after the program's name.
    const auto report = [program = std::string(game.program)](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    };

    // The manifests first: a broken install says so even without a display.
    // The files they name are checked as they are used (the first frame's
    // image as it is drawn, the rest after it), unless a manifest is wrong:
    // then everything is checked now, so that one message names it all.
    const AssetDirChoice where = find_asset_dir(exe_dir(), game);
    if (where.dir.empty()) {
        fail(no_asset_dir_message(where), true);
        return nullptr;
    }
    if (!load_manifests(where.dir, game.fonts, impl->assets).empty()) {
        Assets all;
        fail(missing_assets_message(where.dir, load_assets(where.dir, game.fonts, all)), true);
        return nullptr;
    }

    // Then the settings folder, locked for as long as the game runs: two
    // copies on one folder would write their bests and coins over each other.
    impl->data = choose_data_folder(game.save_folder);
    if (!impl->data.dir.empty()) {
        impl->lock = std::make_unique<FolderLock>(impl->data.dir, std::string(game.program) + ".lock");
        if (impl->lock->state() == FolderLock::State::busy) {
            fail(already_running_message(impl->data.dir), true);
            return nullptr;
        }
    }
    // Without a folder the store plays without saving, and says so at once
    // (it has no writer thread).
    if (impl->data.dir.empty()) {
        SettingsOptions told;
        told.report = report;
        impl->store = SettingsStore::without_folder(impl->data.problem + "; playing without saving", told);
    }

    // Touches arrive as mouse events, and only as those.
    SDL_SetHintWithPriority(SDL_HINT_TOUCH_MOUSE_EVENTS, "1", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_TOUCH_EVENTS, "0", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    choose_video_drivers();
    name_window_class(game.application_id);
    if (!init_video()) {
        const std::string why = SDL_GetError();
        // A broken install is named first, as it would be with a display.
        Assets all;
        if (auto problems = load_assets(where.dir, game.fonts, all); !problems.empty())
            fail(missing_assets_message(where.dir, problems), true);
        else
            fail("no display available (" + why + ")", false);
        return nullptr;
    }
    handle_end_signals();  // after SDL's own, for SIGINT and SIGTERM
    if (!impl->store) {
        // A folder that cannot be locked still holds the player's progress: it
        // is read, and written where it can be; the menu says what is wrong.
        const bool unlocked = impl->lock && impl->lock->state() != FolderLock::State::held;
        // Files are replaced on a writer thread, never inside a frame. It is
        // made after SDL's start-up, which may fork (to launch a session bus for
        // a display that has none): a child forked beside another thread can
        // hang on a lock that thread held (seen in the address sanitizer's
        // allocator).
        SettingsOptions store;
        store.mode = SettingsMode::Background;
        store.report = report;
        // A folder removed while the game runs is made again by the next
        // write; its lock is taken again, so that no second copy starts on it.
        store.folder_made = [d = impl.get(), lock_name = std::string(game.program) + ".lock"] {
            d->lock = std::make_unique<FolderLock>(d->data.dir, lock_name);
            if (d->lock->state() != FolderLock::State::held)
                d->store->warn_unlocked("cannot lock the settings folder made again (" + d->lock->error() +
                                        "); do not run two copies at once");
        };
        impl->store = std::make_shared<SettingsStore>(impl->data.dir, store);
        if (unlocked)
            impl->store->warn_unlocked("cannot lock the settings folder (" + impl->lock->error() +
                                       "); do not run two copies at once");
    }
    finish_store_on_exit(impl->store);

    // The SVG loader (SDL_image) is opened by the first image rasterised,
    // on the prerender thread while the window is made: linked, it would
    // load the PNG, JPEG, TIFF and WebP libraries before main.
    // The text renderer starts with the font check, after the first frame;
    // one that cannot start is named by the check's message.

    int w = 0, h = 0;
    initial_size(game, impl->canvas, w, h);
    impl->window_w = w;
    impl->window_h = h;
    // The window and its renderer come with the first frame (make_renderer);
    // the images wait for them at the scale of the window's size.
    impl->renderer = std::make_unique<Renderer>(nullptr, impl->assets);
    std::vector<std::pair<std::string, double>> scales;
    for (const DrawnScale& s : game.scales) scales.emplace_back(std::string(s.sprite), s.scale);
    impl->renderer->keep_scales(scales);
    impl->box = common::Letterbox::fit(impl->canvas, w, h, w, h);
    impl->renderer->set_layout(impl->box);

    return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

Services Desktop::services(std::optional<std::uint64_t> fixed_seed) const {
    Services s;
    if (fixed_seed) s.clock_seed = [seed = *fixed_seed] { return seed; };
    else s.clock_seed = clock_seed;
    s.settings_dir = impl_->data.dir;  // empty: no folder, and the store below saves nothing
    s.settings = impl_->store;
    s.sprites = impl_->assets.sprites;
    return s;
}

const std::filesystem::path& Desktop::data_dir() const { return impl_->data.dir; }

bool Desktop::run(Runtime& rt, common::ReplayRecorder* recorder) {
    Impl& d = *impl_;
    common::FixedStep clock(SDL_GetPerformanceFrequency());
    clock.restart(SDL_GetPerformanceCounter());
    clock.make_due();  // the first frame is made at once
    InputCollector input;
    if (recorder) input.focus().on_key = [recorder](common::NavKey k) { recorder->nav(k); };
    common::PresentGate gate;
    common::RestBatch rest;
    FrameLog log = FrameLog::from_environment(std::string(d.game->variable_prefix) + "FRAME_LOG");
    bool paused = false;
    bool sound_started = false;
    bool rested = false;  // the last sleep was a rest batch, or waited for input
    bool still = false;   // the last update showed nothing new
    bool broken = false;  // the check found a missing or damaged file
    std::optional<Box> shown_ring;  // the focus ring over the frame, once a key shows it
    std::string coming;  // the screen a fade leads to, its first frame's textures made ahead
    std::string shown_screen;  // the screen of the last frame presented (for the frame log)

    for (bool running = true; running;) {
        const std::int64_t wake = log.on() ? steady_ns() : 0;
        bool events = false;
        SDL_Event e;
        if (g_end_signal != 0) running = false;
        while (running && SDL_PollEvent(&e)) {
            events = true;
            if (e.type == SDL_QUIT) running = false;
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: running = false; break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // another screen may have another pixel ratio
                        d.relayout();
                        gate.invalidate();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                        gate.invalidate();
                        break;
                    default: break;
                }
                continue;
            }
            if (e.type == SDL_RENDER_DEVICE_RESET || e.type == SDL_RENDER_TARGETS_RESET) {
                d.renderer->reset();
                gate.invalidate();
                continue;
            }
            input.handle(e, d.box);
        }
        if (!running) break;

        // Minimised or hidden: no updates and no sound until it shows again,
        // then on from where it stopped, without making up the lost time.
        if (SDL_GetWindowFlags(d.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
            if (!paused) {
                paused = true;
                d.audio.pause();
            }
            SDL_WaitEventTimeout(nullptr, 250);
            continue;
        }
        if (paused) {
            paused = false;
            d.audio.resume();
            input.drop_pending();
            clock.restart(SDL_GetPerformanceCounter());
            gate.invalidate();
        }

        d.audio.poll();
        // Input on a still screen runs its update at once, on the step the
        // clock held back while nothing changed; otherwise the clock's pace.
        const std::uint64_t now = SDL_GetPerformanceCounter();
        const int updates = still && input.pending() ? clock.spend(now) : clock.advance(now);
        const std::int64_t update_at = log.on() && updates > 0 ? steady_ns() : 0;
        const bool took_input = updates > 0 && input.pending();
        for (int i = 0; i < updates; ++i) {
            // The replay is kept in memory (a line or two an update); it is
            // written after the last frame, never inside one.
            if (recorder) recorder->begin();
            d.audio.run(rt.step(input.take(rt)).sounds);
            if (recorder) recorder->end(rt);
        }
        // The focus ring is drawn over the frame, so a ring that moved is
        // shown even where the game's frame stayed the same.
        if (updates > 0) {
            input.focus().refresh(rt);
            const std::optional<Box> ring = input.focus().ring();
            if (ring != shown_ring) gate.invalidate();
            shown_ring = ring;
        }
        if (!d.sdl_renderer && rt.frame_number() > 0) {
            if (std::string problem = d.make_renderer(rt.last_frame().draws); !problem.empty()) {
                fail(*d.game, problem, true);
                return false;
            }
        }
        // Nothing is shown before the first update has made a frame.
        const bool presented = rt.frame_number() > 0 && gate.should_present(rt.last_frame().draws);
        std::int64_t draw_at = 0;
        if (presented) {
            d.take_fonts(rt.last_frame().draws);
            if (log.on()) draw_at = steady_ns();
            d.renderer->present(rt.last_frame().draws, shown_ring);
        }
        // The screen a fade leads to is known from the fade's first update:
        // its first frame is made now, and its textures and texts a little
        // every turn of the fade, so that the frame has none to make. They
        // are kept until that frame is shown (or the fade goes another way).
        if (updates > 0 && sound_started) {
            const std::string_view next = coming_screen(rt);
            if (!next.empty() && next != coming) {
                coming = next;
                d.renderer->prepare(first_frame_of(*d.game, rt, coming));
            } else if (next.empty() && !coming.empty() && (presented || rt.screen() != coming)) {
                coming.clear();
                d.renderer->release_prepared();
            }
        }
        if (!coming.empty()) d.renderer->prepare_some(1.0);
        // Once the first frame is up the sound loader and the check of the
        // fonts and sounds begin (opening the mixer's and the text
        // renderer's libraries and the device before it would delay it), and
        // every other image (and the scales the screens draw at) is
        // rasterised on a thread of its own, so that no later screen
        // rasterises inside its first frame.
        if (presented && !sound_started) {
            sound_started = true;
#if defined(__GLIBC__)
            // The other images are rasterised and freed in large blocks: each
            // comes from and goes back to the system, rather than staying in
            // the heap for good. Not before the first frame: the first image's
            // rasteriser would then map and unmap its growing blocks while
            // the window is being made, and each of those waits for the
            // window's own mappings (about 9 ms of the first frame).
            mallopt(M_MMAP_THRESHOLD, kMmapFromBytes);
#endif
            d.begin_after_first_frame();
            d.renderer->prerender();
            // Gamepads: opened as SDL reports them (those plugged in now come
            // as added devices too), named by the mapping database SDL ships.
            // Not before the first frame, which the device scan would delay.
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
                std::fprintf(stderr, "twofold: no gamepads: %s\n", SDL_GetError());
        } else if (sound_started && !d.icon_shown && (!presented || ++d.turns_without_icon >= 30)) {
            d.show_icon();  // in the first turn with nothing to draw, or half a second on
        } else if (d.icon_shown && !presented) {
            d.renderer->warm_up();  // a way of drawing a turn, in turns that draw nothing, until all are done
        }
        if (sound_started) {
            d.take_fonts({});
            if (std::string problem = d.check_result(); !problem.empty()) {
                fail(*d.game, problem, true);
                broken = true;
                break;
            }
        }
        // Textures of what the prerenderer finished: a little every turn,
        // more when nothing is being shown.
        d.renderer->adopt(rest.resting() ? 10.0 : 3.0);
        rest.turn(updates, presented, events);
        // The step that input arriving on a still screen will spend is held
        // back after an update that took none: an update that did may start
        // a change on its next one (a swipe resolves on the update after its
        // release), which then comes on time.
        if (updates > 0) {
            still = !presented;
            if (still && !took_input) clock.hold();
        }
        bool first_of_screen = false;
        if (log.on() && presented && rt.screen() != shown_screen) {
            first_of_screen = true;
            shown_screen = rt.screen();
        }
        if (log.on()) log.add({wake, steady_ns(), updates, presented, rested, took_input, update_at, draw_at,
                              presented ? d.renderer->swap_ns() : 0, first_of_screen});

        // Sleep until the next update is due (at rest: until a batch of them
        // is); on a still screen input wakes it. Vsync, where present waits
        // for it, only shortens the sleep.
        const std::uint64_t at = SDL_GetPerformanceCounter();
        const std::uint64_t wait =
            still && input.pending() ? clock.ticks_to_spend(at) : clock.ticks_to_due(rest.batch(), at);
        rested = still || rest.resting();
        if (wait > 0) {
            const std::uint64_t ms = std::min<std::uint64_t>((wait * 1000 + clock.frequency() - 1) / clock.frequency(), 100);
            if (rested) SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
            else SDL_Delay(static_cast<Uint32>(ms));
        }
    }
    if (!log.write()) std::fprintf(stderr, "%s: cannot write the frame log\n", std::string(d.game->program).c_str());
    return !broken;
}

int play(const GameDescription& game, int argc, char** argv) {
    // Before anything of SDL: --help and --version need no display.
    if (auto status = answer_command_line(game, argc, argv)) return *status;
    // Read once, here: a value that is no seed is a mistake like a wrong argument.
    const std::string program(game.program), variable = std::string(game.variable_prefix) + "SEED";
    const common::SeedChoice seed = common::seed_choice(variable, std::getenv(variable.c_str()));
    if (!seed.mistake.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), seed.mistake.c_str(),
                     program.c_str());
        return 2;
    }
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const std::string record = parse_command_line(args).record;
    auto desktop = Desktop::open(game);
    if (!desktop) return 1;
    // Every run is recorded: the settings files as they are now (the folder
    // is locked, so no other copy changes them), then each update.
    common::ReplayRecorder recorder(game, kVersion, common::read_settings_files(game, desktop->data_dir()));
    Services services = desktop->services(seed.fixed);
    services.clock_seed = recorder.seeds(std::move(services.clock_seed));
    Runtime rt(std::move(services));
    game.start(rt);
    const bool ok = desktop->run(rt, &recorder);
    keep_replay(game, recorder.finish(rt), desktop->data_dir(), record);
    return ok ? 0 : 1;
}

}  // namespace tf::sdl
