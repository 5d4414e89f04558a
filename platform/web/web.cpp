// The web backend: a game's runtime driven by the browser's animation
// frames, its draw list replayed on a Canvas 2D, its sounds on Web Audio,
// its settings folder kept in IndexedDB. The page (page/twofold-page.js)
// loads the images and fonts, reads and saves the settings folder and owns
// the canvas; this file decides what is drawn where, with the same arithmetic
// as the desktop renderer, so both put every sprite on the same pixels.
#include "platform/web/web.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/runtime.hpp"
#include "platform/common/clock_seed.hpp"
#include "platform/common/fixed_step.hpp"
#include "platform/common/focus.hpp"
#include "platform/common/input_state.hpp"
#include "platform/common/letterbox.hpp"
#include "platform/common/present_gate.hpp"
#include "platform/common/replay.hpp"
#include "platform/common/rest_batch.hpp"
#include "platform/common/sprite_placement.hpp"
// The trace's JSON writers: the page's button list is JSON in every build,
// the test view's state only in its own.
#include "platform/common/trace.hpp"
#include "store/settings.hpp"

using tf::common::Letterbox;

// --- the page's side -----------------------------------------------------
// Each call goes to the page script's `twofoldPage` object.

EM_JS(void, js_register_sprite, (int id, const char* name), { twofoldPage.registerSprite(id, UTF8ToString(name)); });
EM_JS(void, js_register_font, (int id, const char* name), { twofoldPage.registerFont(id, UTF8ToString(name)); });
EM_JS(void, js_begin, (int left, int top, int width, int height, int bars, int ground),
      { twofoldPage.begin(left, top, width, height, bars, ground); });
EM_JS(void, js_sprite,
      (int id, int steps, int raster_w, int raster_h, int src_x, int src_w, double dx, double dy, double dw,
       double dh, double angle, double cx, double cy, int flip_x, int flip_y, int r, int g, int b, double alpha),
      {
          twofoldPage.sprite(id, steps, raster_w, raster_h, src_x, src_w, dx, dy, dw, dh, angle, cx, cy, flip_x,
                             flip_y, r, g, b, alpha);
      });
EM_JS(void, js_drop_scaled, (), { twofoldPage.dropScaled(); });
EM_JS(void, js_raster_size, (int id, int width, int height), { twofoldPage.rasterSize(id, width, height); });
EM_JS(void, js_text, (const char* text, int font, int px, int x, int y, int r, int g, int b, double alpha),
      { twofoldPage.text(UTF8ToString(text), font, px, x, y, r, g, b, alpha); });
EM_JS(void, js_end, (), { twofoldPage.end(); });
EM_JS(void, js_targets, (const char* json), { twofoldPage.targets(UTF8ToString(json)); });
EM_JS(void, js_ring, (int x, int y, int w, int h, int width), { twofoldPage.ring(x, y, w, h, width); });
EM_JS(void, js_sound, (int play, const char* name, int loop), { twofoldPage.sound(play, UTF8ToString(name), loop); });
EM_JS(void, js_sync_settings, (), { twofoldPage.syncSettings(); });
EM_JS(void, js_status, (const char* screen, double score), { twofoldPage.status(UTF8ToString(screen), score); });
EM_JS(void, js_say, (const char* text), { twofoldPage.say(UTF8ToString(text)); });
EM_JS(void, js_note, (const char* text), {
    console.warn(UTF8ToString(text));
    twofoldPage.note(UTF8ToString(text));
});
// The site's version for the replay: the first word of what its page states
// (the version, then the date and the commit, a line each).
EM_JS(int, js_version, (char* out, int size),
      { return stringToUTF8(twofoldPage.version.split(String.fromCharCode(10))[0].split(" ")[0] || "unknown", out, size); });
#ifdef TWOFOLD_WEB_TEST_VIEW
EM_JS(double, js_seed, (), { return twofoldPage.seed(); });
#endif

namespace tf::web {
namespace {

constexpr const char* kSettingsDir = "/settings";
constexpr const char* kAssetDir = "/assets";
// At most this many updates run for one animation frame: a display that
// shows 30 frames a second still gets 60 updates, and after a stall the rest
// of the backlog is dropped instead of played as a burst. A rest batch runs
// its own (and the clock holds one more step on a still screen).
constexpr int kMaxUpdatesPerFrame = 2;
constexpr int kMaxUpdates = common::RestBatch::kBatch + 1;
// The whole file ("" when it cannot be read), through plain stdio: the
// module carries no iostreams.
std::string read_text(const std::filesystem::path& file) {
    std::string text;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);
    return text;
}

struct Web {
    explicit Web(const GameDescription& d) : desc(d) {}
    const GameDescription& desc;
    SpriteBook sprites;
    std::map<std::string, int, std::less<>> sprite_ids;
    std::map<std::string, std::pair<int, double>, std::less<>> fonts;  // name: id, size in canvas units
    std::unique_ptr<Runtime> rt;
    Letterbox box = Letterbox::fit(desc.canvas, desc.canvas.width, desc.canvas.height, desc.canvas.width, desc.canvas.height);
    common::FixedStep clock{1'000'000, 60, kMaxUpdates};  // microseconds
    common::PresentGate gate;
    common::InputState input;
    common::Focus focus;             // play without a pointer: the keys' focus over the targets
    std::optional<Box> shown_ring;   // drawn over the frame, once a key shows the focus
    std::string told_targets;        // the page's elements for the targets, as last told
    bool pending() const { return input.pending() || focus.pending(); }
    // Rest, as on the desktop: after half a second with nothing new to show
    // and no input the animation-frame loop stops, and a timer runs the
    // updates that fell due a batch at a time (so the game's own timers go
    // on, at most a batch late); input, a resize and the page shown again
    // start the loop again.
    common::RestBatch rest;
    bool looping = false;  // the animation-frame loop runs
    long timer = 0;        // the rest batch's timeout, 0 for none
    bool still = false;    // the last update showed nothing new: input runs its update at once
    bool input_came = false;  // any pointer or key event since the last turn
    bool settings_written = false;  // a file was replaced since the last copy to IndexedDB
    std::set<std::pair<int, int>> scaled;  // (sprite, steps) rasters the page holds
    int scaled_made = 0;
    bool hidden = false;
    std::string told_screen;  // what the page's text for assistive technology says
    double told_score = -1;
    std::unique_ptr<Speech> speech = desc.speech ? desc.speech() : nullptr;  // the game's words for it
    // This run's replay, in memory (a line or two an update); the page takes
    // its text when it is hidden or closed, never inside a frame.
    std::unique_ptr<common::ReplayRecorder> recorder;

    void draw(const DrawSprite& d);
    void draw(const DrawText& d);
    void present(const std::vector<DrawCommand>& draws);
};

Web* game = nullptr;  // the one game of the page

void Web::draw(const DrawSprite& d) {
    const SpriteInfo* info = sprites.find(d.sprite);
    auto id = sprite_ids.find(d.sprite);
    if (!info || id == sprite_ids.end() || !common::shows(d)) return;
    // An evenly scaled draw uses a raster made at its scale, as on the
    // desktop; the page makes it at the first draw that names its steps.
    int steps = common::scaled_raster_steps(d);
    if (steps) {
        const std::pair<int, int> key{id->second, steps};
        if (!scaled.contains(key)) {
            if (scaled_made < common::kScaledRastersPerFrame) {
                if (scaled.size() >= common::kScaledRastersKept) {
                    js_drop_scaled();
                    scaled.clear();
                }
                scaled.insert(key);
                ++scaled_made;
            } else {
                steps = 0;
            }
        }
    }
    const bool scaled_raster = steps != 0;
    if (!scaled_raster) steps = common::kScaleSteps;
    const common::RasterSize r = common::raster_size(*info, static_cast<double>(steps) / common::kScaleSteps * box.scale);
    const common::SpritePlacement p = common::place_sprite(d, *info, r.frame_width, r.height, scaled_raster, box);
    js_sprite(id->second, steps, r.width, r.height, p.src_x, p.src_w, p.x, p.y, p.w, p.h, p.angle, p.centre_x,
              p.centre_y, p.flip_x, p.flip_y, d.colour.r, d.colour.g, d.colour.b, std::clamp(d.alpha, 0.0, 1.0));
}

void Web::draw(const DrawText& d) {
    if (d.text.empty() || !(d.alpha > 0)) return;
    auto it = fonts.find(d.font);
    if (it == fonts.end()) return;
    js_text(d.text.c_str(), it->second.first, common::whole_pixels(it->second.second * box.scale), box.whole_pixel_x(d.x),
            box.whole_pixel_y(d.y), d.colour.r, d.colour.g, d.colour.b, std::clamp(d.alpha, 0.0, 1.0));
}

void Web::present(const std::vector<DrawCommand>& draws) {
    // The canvas's ground, for the bars and the canvas, as 0xRRGGBB.
    auto rgb = [](Colour c) { return (c.r << 16) | (c.g << 8) | c.b; };
    js_begin(static_cast<int>(box.left), static_cast<int>(box.top), box.width_px, box.height_px,
             rgb(box.canvas.ground), rgb(box.canvas.ground));
    scaled_made = 0;
    for (const DrawCommand& c : draws) std::visit([this](const auto& d) { draw(d); }, c);
    if (shown_ring) {
        // As on the desktop: 8 canvas units outside the target's box, 6 wide.
        const Box& b = *shown_ring;
        const double out = 8 * box.scale;
        js_ring(static_cast<int>(box.pixel_x(b.x0) - out), static_cast<int>(box.pixel_y(b.y0) - out),
                static_cast<int>((b.x1 - b.x0) * box.scale + 2 * out), static_cast<int>((b.y1 - b.y0) * box.scale + 2 * out),
                std::max(1, static_cast<int>(6 * box.scale)));
    }
    js_end();
}

std::uint64_t clock_seed() {
#ifdef TWOFOLD_WEB_TEST_VIEW
    // Test builds: the page's ?seed=N, so that a run replays the desktop's.
    if (const double fixed = js_seed(); fixed >= 0 && fixed < 9007199254740992.0) return static_cast<std::uint64_t>(fixed);
#endif
    return common::clock_seed(static_cast<std::uint64_t>(emscripten_get_now() * 1000.0),
                              static_cast<std::uint64_t>(emscripten_date_now()));
}

std::uint64_t now_us() { return static_cast<std::uint64_t>(std::max(0.0, emscripten_get_now()) * 1000.0); }

// The screen's targets for the page's focusable elements over the canvas, in
// reading order, in CSS pixels, with the focused one's entity; told only
// when something in it changed.
void tell_targets(Web& w) {
    std::string json = "{\"focused\": ";
    const auto& f = w.focus.focused();
    json += f ? std::to_string(f->serial) : std::string("null");
    json += ", \"targets\": [";
    const double css = static_cast<double>(w.box.window_w) / w.box.output_w;
    bool first = true;
    for (const common::FocusTarget& t : common::focus_targets(*w.rt)) {
        if (!first) json += ", ";
        first = false;
        json += "{\"serial\": " + std::to_string(t.serial) + ", \"name\": ";
        append_json_string(json, t.name);
        auto px = [&](double v) { return std::to_string(static_cast<long long>(std::lround(v * css))); };
        json += ", \"x\": " + px(w.box.pixel_x(t.box.x0)) + ", \"y\": " + px(w.box.pixel_y(t.box.y0)) +
                ", \"w\": " + px((t.box.x1 - t.box.x0) * w.box.scale) + ", \"h\": " + px((t.box.y1 - t.box.y0) * w.box.scale) + "}";
    }
    json += "]}";
    if (json == w.told_targets) return;
    w.told_targets = json;
    js_targets(json.c_str());
}

// One turn of the loop: the updates due (or, for input on a still screen,
// one at once, on the step the clock held back), the settings copy, the
// page's status text and the present.
void turn(Web& w, std::uint64_t now, int most) {
    const bool took_input = w.still && w.pending();
    const int updates = took_input ? w.clock.spend(now) : w.clock.advance(now, most);
    const bool input_taken = updates > 0 && w.pending();
    for (int i = 0; i < updates; ++i) {
        w.focus.before_update(*w.rt, w.input);
        w.recorder->begin();
        for (const SoundCommand& s : w.rt->step(w.input.take()).sounds)
            js_sound(s.kind == SoundCommand::Kind::Play, s.name.c_str(), s.loop);
        w.recorder->end(*w.rt);
    }
    if (updates > 0) {
        tell_targets(w);
        w.focus.refresh(*w.rt);
        const std::optional<Box> ring = w.focus.ring();
        if (ring != w.shown_ring) w.gate.invalidate();  // a moved ring is drawn though the frame is the same
        w.shown_ring = ring;
    }
    // One copy to IndexedDB for all the files this frame's updates replaced.
    if (w.settings_written) {
        w.settings_written = false;
        js_sync_settings();
    }
    // The screen's name as it opens; then the game's own words (a move, with
    // its score), or, from a game without them, the score as it changes.
    const double score = w.desc.score ? w.desc.score(*w.rt) : 0;
    if (w.rt->screen() != w.told_screen || (!w.speech && score != w.told_score)) {
        w.told_screen = w.rt->screen();
        w.told_score = score;
        js_status(w.told_screen.c_str(), w.told_score);
    }
    if (w.speech && updates > 0)
        if (const std::string said = w.speech->after_update(*w.rt); !said.empty()) js_say(said.c_str());
    // Nothing to show before the first update has run.
    const bool presented = w.rt->frame_number() > 0 && w.gate.should_present(w.rt->last_frame().draws);
    if (presented) w.present(w.rt->last_frame().draws);
    // As on the desktop: the step that input on a still screen spends is
    // held back after an update that took none (a swipe resolves on the
    // update after its release, on time).
    if (updates > 0) {
        w.still = !presented;
        if (w.still && !input_taken) w.clock.hold();
    }
    w.rest.turn(updates, presented, w.input_came);
    w.input_came = false;
}

void on_rest_timer(void*);

void rest_until_batch(Web& w) {
    const std::uint64_t wait = w.clock.ticks_to_due(common::RestBatch::kBatch, now_us());
    w.timer = emscripten_set_timeout(on_rest_timer, static_cast<double>(wait) / 1000.0, nullptr);
}

EM_BOOL on_animation_frame(double, void*);

// Starts the animation-frame loop unless it runs (or the page is hidden).
void wake(Web& w) {
    if (w.timer) emscripten_clear_timeout(w.timer);
    w.timer = 0;
    if (w.looping || w.hidden) return;
    w.looping = true;
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
}

void on_rest_timer(void*) {
    Web& w = *game;
    w.timer = 0;
    if (w.hidden || w.looping) return;
    turn(w, now_us(), kMaxUpdates);
    if (w.rest.resting()) rest_until_batch(w);
    else wake(w);
}

EM_BOOL on_animation_frame(double, void*) {
    Web& w = *game;
    // The clock reads the time now, not the frame's: input handled since the
    // frame began has already counted from then.
    if (!w.hidden) turn(w, now_us(), kMaxUpdatesPerFrame);
    if (!w.hidden && !w.rest.resting()) return EM_TRUE;
    w.looping = false;
    if (!w.hidden) rest_until_batch(w);
    return EM_FALSE;
}

// Input: wakes a resting page; on a still screen its update runs at once.
void on_input(Web& w) {
    w.input_came = true;
    if (w.hidden) return;
    wake(w);
    if (w.still && w.pending()) turn(w, now_us(), kMaxUpdatesPerFrame);
}

}  // namespace
}  // namespace tf::web

using tf::web::game;

extern "C" {

// The canvas's size in CSS pixels and in device pixels.
EMSCRIPTEN_KEEPALIVE void twofold_resize(int css_w, int css_h, int px_w, int px_h) {
    if (!game) return;
    game->box = Letterbox::fit(game->desc.canvas, css_w, css_h, px_w, px_h);
    game->gate.invalidate();
    // The size of each sprite's raster at scale 1, so the page can make the
    // next screen's rasters ahead of its first frame.
    for (const auto& [name, info] : game->sprites.all()) {
        const tf::common::RasterSize r = tf::common::raster_size(info, game->box.scale);
        if (auto id = game->sprite_ids.find(name); id != game->sprite_ids.end()) js_raster_size(id->second, r.width, r.height);
    }
    game->rest = {};  // the next frame presents, from the loop
    tf::web::wake(*game);
}

// kind 0 press, 1 move, 2 release, 3 cancel; x and y in CSS pixels from the
// canvas's corner (a cancel ignores them). The page passes only the first
// pointer that went down (a touch, a mouse's left button or a pen) and drops
// a second finger, so every kind of pointer reaches the game as one press and
// one release.
EMSCRIPTEN_KEEPALIVE void twofold_pointer(int kind, double x, double y) {
    if (!game) return;
    const double cx = game->box.canvas_x(x), cy = game->box.canvas_y(y);
    if (kind == 0) game->input.press(cx, cy);
    else if (kind == 1) game->input.move(cx, cy);
    else if (kind == 2) game->input.release(cx, cy);
    else game->input.cancel();
    tf::web::on_input(*game);
}

// 0 left, 1 right, 2 up, 3 down.
EMSCRIPTEN_KEEPALIVE void twofold_key(int k) {
    if (!game || k < 0 || k > 3) return;
    // Swipes on a board; elsewhere they move the focus.
    static constexpr tf::common::NavKey kArrows[] = {tf::common::NavKey::Left, tf::common::NavKey::Right,
                                                     tf::common::NavKey::Up, tf::common::NavKey::Down};
    game->focus.key(kArrows[k]);
    tf::web::on_input(*game);
}

// A page's element for a target took the focus (1) or was activated (2): the
// ring follows it, and an activation is a tap there as Enter's is.
EMSCRIPTEN_KEEPALIVE void twofold_target(double serial, int what) {
    if (!game || !(serial >= 0)) return;
    game->focus.focus_on(*game->rt, static_cast<std::uint64_t>(serial));
    if (what == 2) game->focus.key(tf::common::NavKey::Activate);
    tf::web::on_input(*game);
}

// The keys of play without a pointer: 0 Tab, 1 Shift+Tab, 2 Enter or Space,
// 3 Escape, 4 Backspace or Ctrl+Z.
EMSCRIPTEN_KEEPALIVE void twofold_nav(int k) {
    if (!game || k < 0 || k > 4) return;
    static constexpr tf::common::NavKey kKeys[] = {tf::common::NavKey::Next, tf::common::NavKey::Previous,
                                                   tf::common::NavKey::Activate, tf::common::NavKey::Back,
                                                   tf::common::NavKey::Undo};
    game->focus.key(kKeys[k]);
    tf::web::on_input(*game);
}

// The board read row by row into the live region (the page's key and button).
EMSCRIPTEN_KEEPALIVE void twofold_read_board() {
    if (!game || !game->speech || !game->rt) return;
    if (const std::string said = game->speech->read_board(*game->rt); !said.empty()) js_say(said.c_str());
}

// The page was hidden or shown again: no updates while hidden, and none made
// up for afterwards.
EMSCRIPTEN_KEEPALIVE void twofold_visibility(int hidden) {
    if (!game) return;
    game->hidden = hidden != 0;
    if (game->hidden) {
        if (game->timer) emscripten_clear_timeout(game->timer);
        game->timer = 0;
        return;
    }
    game->clock.restart(static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    game->input.drop_pending();
    game->focus.drop_pending();
    game->gate.invalidate();
    game->rest = {};
    tf::web::wake(*game);
}

// The replay of this run so far (the page keeps it when it is hidden or
// closed, and offers it as a download).
EMSCRIPTEN_KEEPALIVE const char* twofold_replay() {
    static std::string text;
    text = game ? game->recorder->text(*game->rt) : std::string();
    return text.c_str();
}

#ifdef TWOFOLD_WEB_TEST_VIEW
// Test builds only: the frame as the simulator prints it, read-only.
EMSCRIPTEN_KEEPALIVE const char* twofold_state() {
    static tf::TraceWriter trace;
    static std::string json;
    json = game ? std::string(trace.frame(*game->rt, false, &game->focus)) : std::string("null");
    return json.c_str();
}
#endif

}  // extern "C"

namespace tf::web {

int run(const GameDescription& desc) {
    auto* w = new Web(desc);  // lives as long as the page
    const std::string program(desc.program);
    std::vector<std::string> errors;
    w->sprites = SpriteBook::parse(read_text(std::filesystem::path(kAssetDir) / "sprites.manifest"), &errors);
    for (const auto& e : errors) std::fprintf(stderr, "%s: sprites.manifest %s\n", program.c_str(), e.c_str());
    int id = 0;
    for (const auto& [name, info] : w->sprites.all()) {
        w->sprite_ids[name] = id;
        js_register_sprite(id++, name.c_str());
    }
    id = 0;
    for (const auto& [name, font] :
         parse_font_manifest(read_text(std::filesystem::path(kAssetDir) / "fonts.manifest"), &errors)) {
        w->fonts[name] = {id, font.size};
        js_register_font(id++, name.c_str());
    }

    // The settings files as the page restored them, before the game reads them.
    char version[128];
    js_version(version, sizeof version);
    w->recorder = std::make_unique<common::ReplayRecorder>(desc, version, common::read_settings_files(desc, kSettingsDir));
    w->focus.on_key = [](common::NavKey k) { game->recorder->nav(k); };

    Services services;
    services.clock_seed = w->recorder->seeds(clock_seed);
    services.settings_dir = kSettingsDir;
    // Written at once (a page has no writer thread); each completed replace
    // is copied to IndexedDB after the frame.
    SettingsOptions settings;
    settings.mode = SettingsMode::Synchronous;
    settings.persisted = [](const std::string&) {
        if (game) game->settings_written = true;
    };
    settings.report = [](const std::string& message) { js_note(message.c_str()); };
    services.settings = std::make_shared<SettingsStore>(kSettingsDir, std::move(settings));
    services.sprites = w->sprites;
    w->rt = std::make_unique<Runtime>(std::move(services));
    game = w;
    EM_ASM({ twofoldPage.started(); });  // sends the size, then input
    desc.start(*w->rt);
    w->clock.restart(static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    w->clock.make_due();  // the first frame is made at the first animation frame, as on the desktop
    wake(*w);
    return 0;
}

}  // namespace tf::web
