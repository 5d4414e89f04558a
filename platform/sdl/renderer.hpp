// Draws a frame's draw list with an SDL renderer at the window's real
// resolution: sprites are rasterised from their SVG files and text from its
// font at the current pixel scale, and rasterised again when it changes.
// A sprite the game draws evenly scaled (a 3x3 tile at 1.3, a sliding tile)
// gets a raster of its own at that scale, so it is never stretched on the
// GPU: the scales the screens use are rasterised ahead with the rest, any
// other on the prerender thread when first drawn, the frames until then
// stretching the scale-1 raster.
//
// Every raster is kept packed (packed_image.hpp) for the run; a texture of
// each of its frames is made when a present draws that frame and dropped
// once it has not been drawn for a while, so that what the renderer holds in textures (with a software
// GL, in the game's own memory) is what the screens show now, not every
// image of the game.
//
// Every image is rasterised once at scale 1, and that is its check: the
// renderer keeps what was wrong with each file (sprite_problems()).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.hpp"
#include "platform/sdl/assets.hpp"
#include "platform/common/letterbox.hpp"
#include "platform/common/sprite_placement.hpp"
#include "platform/sdl/lru_cache.hpp"
#include "platform/sdl/packed_image.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace tf::sdl {

// A sprite rasterised and packed: what the file gave (its sizes, its
// problem; no surface) and its pixels.
struct PackedSprite {
    Drawn drawn;
    PackedImage pixels;  // empty: the file could not be rasterised
};

// Rasterises and packs sprites on a thread of its own, so that the first
// frame of a screen finds its images ready instead of rasterising them inside
// it; textures are made on the drawing thread. What is finished and not yet
// taken is kept to a few megabytes: the thread waits for the drawing thread
// rather than piling up images.
class Prerenderer {
public:
    struct Job {
        std::string key;  // what take() names it by
        std::filesystem::path file;
        SpriteInfo info;
        double pixel_scale;
    };
    // Finished images kept waiting for take() at most, in bytes.
    static constexpr std::size_t kPendingBytes = 4u << 20;

    Prerenderer() = default;
    ~Prerenderer();
    Prerenderer(const Prerenderer&) = delete;
    Prerenderer& operator=(const Prerenderer&) = delete;

    // Replaces whatever is queued or done with `jobs` (starting the thread once).
    void start(std::vector<Job> jobs);
    // Adds a job after the queued ones; false when one of that key is already queued or under way.
    bool add(Job job);
    void cancel();
    // The oldest finished sprite; false when none is.
    bool take(std::string& key, PackedSprite& out);
    // That sprite: finished, or under way (waited for); otherwise false, and
    // it is taken off the queue.
    bool take(std::string_view key, PackedSprite& out);
    // Jobs queued or under way.
    std::size_t outstanding();
    // Waits until nothing is queued, under way or waiting to be taken (for
    // tests); false on timeout.
    bool wait_idle(int ms);
    // Hands memory freed since the start back to the system, on the thread.
    void trim();

private:
    void run();
    void start_thread();  // under mutex_
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::deque<std::pair<std::string, PackedSprite>> done_;
    std::size_t done_bytes_ = 0;
    std::string current_;      // the key under way; empty when none
    unsigned generation_ = 0;  // a start or cancel drops the work of earlier ones
    bool busy_ = false;
    bool trim_ = false;
    bool quit_ = false;
    std::thread thread_;
};

class Renderer {
public:
    // `renderer` may be null until attach(): sprites can be queued for the
    // first frame while the window's renderer is still being made.
    Renderer(SDL_Renderer* renderer, const Assets& assets);
    void attach(SDL_Renderer* renderer) { renderer_ = renderer; }
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where the canvas lies; a new pixel scale drops every raster made at the old one.
    void set_layout(const common::Letterbox& box);
    // Drops every texture (after the device lost them).
    void reset();
    // Starts rasterising, in the background, the sprites that `draws` shows
    // at scale 1 (the first frame's, while the window is being made).
    void prerender_for(const std::vector<DrawCommand>& draws);
    // Scales other than 1 to rasterise ahead with the rest, kept for the run.
    void keep_scales(std::vector<std::pair<std::string, double>> scales) { kept_scales_ = std::move(scales); }
    // Starts rasterising every sprite of the manifest and every kept scale in
    // the background (and again after a change of scale); adopt() keeps what
    // is done.
    void prerender();
    // Keeps finished sprites for up to `budget_ms`, and opens one font when
    // there were none; returns how many sprites it kept.
    int adopt(double budget_ms);
    bool prerender_idle(int ms) { return prerender_.wait_idle(ms); }
    std::size_t sprite_rasters() const { return sprites_.size(); }
    // True once every sprite of the manifest was rasterised (so checked).
    bool all_checked() const { return checked_.size() >= assets_.sprites.all().size(); }
    // What is wrong with the sprite files checked so far, in the manifest's
    // order ("sprites/spr_x.svg (draws nothing)").
    std::vector<std::string> sprite_problems() const;
    // Clears the output, draws the list inside the canvas and presents it,
    // with the focus ring over the frame around `ring` (canvas units) if given.
    void present(const std::vector<DrawCommand>& draws, const std::optional<Box>& ring = std::nullopt);
    // Draws each way of drawing a present uses once, out of sight, so that a
    // software GL compiles its code for them now (tens of milliseconds on a
    // small machine) rather than inside the first present that uses one,
    // such as a screen's first fade. The next present draws over it. One
    // way a call, so that no turn holds them all; false once all are done.
    bool warm_up();
    // Makes ahead, a little at a time, the textures and texts that `draws`
    // needs (the first frame of the screen a fade leads to), so that its
    // first present has none to make: they are kept, drawn or not, until
    // release_prepared(). Replaces what an earlier call asked for.
    void prepare(std::vector<DrawCommand> draws);
    // Makes what prepare() asked for, for up to `budget_ms` (one draw's at
    // least); false once all is made.
    bool prepare_some(double budget_ms);
    // What prepare() made is kept as any other from now on (the screen is up).
    void release_prepared();
    // When the last present handed its frame to SDL_RenderPresent, in
    // steady-clock nanoseconds (for the frame log).
    std::int64_t swap_ns() const { return swap_ns_; }

    // Rendered texts kept at most: several times what the busiest frame
    // draws (a board's sixteen labels, the score, best and coins, a panel's
    // captions), few enough that a long game's passing scores do not pile up.
    static constexpr std::size_t kTextCacheSize = 128;
    // Sprite rasters at a scale other than 1 (beyond the kept ones) held at
    // most, and asked of the prerender thread at most per frame and at once;
    // a draw stretches the scale-1 raster until its own is there, so a scale
    // that changes every frame costs no more than a few rasters a frame.
    static constexpr std::size_t kScaledCacheSize = common::kScaledRastersKept;
    static constexpr int kScaledPerFrame = common::kScaledRastersPerFrame;
    static constexpr std::size_t kScaledQueued = 8;
    // Scaled rasters come in steps of 1/kScaleSteps of the game's scale.
    static constexpr int kScaleSteps = common::kScaleSteps;
    // Textures a present does not draw are kept for kIdlePresents presents
    // (two seconds of animation; a screen at rest presents nothing, so keeps
    // its own), and within kIdleBytes: a sprite shown now and then keeps
    // its texture, while the screen left behind gives its textures up
    // before the new one makes its own.
    static constexpr std::uint64_t kIdlePresents = 120;
    static constexpr std::size_t kIdleBytes = 512u << 10;

    // Scaled sprite rasters held now (for tests of the bound), beyond the kept scales.
    std::size_t scaled_rasters() const { return scaled_.size(); }
    std::size_t kept_rasters() const { return kept_.size(); }
    // Sprite textures held now, at any scale.
    std::size_t sprite_textures();

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;
    // A texture of one frame of a raster, with the column on either side of
    // it where the raster has one, so that linear sampling at the frame's
    // edges meets the very pixels the whole strip would give it.
    struct FrameTexture {
        Texture texture;          // made of the pixels while presents draw the frame
        int from = 0, to = 0;     // the raster's columns it holds
        std::uint64_t drawn = 0;  // the present that last drew it
        bool linear = false;      // its sampling now: linear, else nearest
        bool failed = false;      // the renderer refused it: not asked again every frame
    };
    struct SpriteRaster {
        PackedImage pixels;  // empty: the file could not be rasterised
        std::vector<FrameTexture> frames;  // one a frame; one in all for a uniform raster
        int width = 0, height = 0;
        int frame_width = 0;  // pixels per frame: every frame equally wide
        bool uniform = false;  // one colour: the texture is one pixel, stretched
        bool opaque = false;   // uniform and fully opaque
        Colour colour;         // a uniform raster's one colour
        std::uint8_t alpha = 0;  // and its opacity
    };
    // Where a present of `draws` begins: at the last draw that hides the
    // whole canvas, since nothing under it shows.
    std::size_t first_shown(const std::vector<DrawCommand>& draws) const;
    // True when the draw hides the whole canvas under one opaque colour.
    bool covers_canvas(const DrawSprite& d) const;
    // True when b draws the very one-colour box a draws, both translucent.
    bool same_uniform_box(const DrawSprite& a, const DrawSprite& b) const;
    struct Font {
        TTF_Font* font = nullptr;  // null: could not be opened
    };

    SpriteRaster* sprite(std::string_view name, const SpriteInfo& info);
    // The raster at scale steps/kScaleSteps, or null while it is being made.
    SpriteRaster* scaled_sprite(std::string_view name, const SpriteInfo& info, int steps);
    SpriteRaster* raster_for(const DrawSprite& d, const SpriteInfo& info, bool& scaled);
    Prerenderer::Job job(const std::string& name, const SpriteInfo& info, int steps) const;
    // Keeps a finished sprite, checked when it is the scale-1 raster.
    void keep(const std::string& key, PackedSprite p);
    static SpriteRaster to_raster(PackedSprite p);
    // The texture of frame `frame` (of the manifest's frames) of the raster,
    // made of its pixels when there is none; marks it drawn.
    FrameTexture* texture(SpriteRaster& r, int frame);
    // The texture slot a draw would use, if its raster is there yet; nothing is made.
    FrameTexture* slot_for(const DrawSprite& d, const SpriteInfo& info);
    // Drops the textures the present under way does not draw, past their
    // time or beyond kIdleBytes, the longest undrawn first.
    void drop_idle_textures();
    TTF_Font* font(const std::string& name);
    void draw(const DrawSprite& d);
    void draw_ring(const Box& b);
    // The focus ring, in canvas units: how far outside the box, how wide.
    static constexpr double kRingOutside = 8, kRingWidth = 6;
    static constexpr Colour kRingDark{0x10, 0x20, 0x60};
    // Nearest sampling for textures only ever copied pixel for pixel, linear
    // once a draw scales or turns one.
    void sample(FrameTexture& t, bool linear);
    void draw(const DrawText& d);
    struct TextEntry;
    // The rendered text, made when it is not there; null when it cannot be.
    TextEntry* text(const DrawText& d);
    // Makes the texture a draw of `d` uses, draws nothing.
    void make_ahead(const DrawSprite& d);
    void close_fonts();

    SDL_Renderer* renderer_;
    const Assets& assets_;
    common::Letterbox box_;
    std::map<std::string, SpriteRaster, std::less<>> sprites_;
    std::vector<std::pair<std::string, double>> kept_scales_;
    std::map<std::string, SpriteRaster, std::less<>> kept_;  // rasters at kept scales, by key
    LruCache<std::string, SpriteRaster> scaled_{kScaledCacheSize};
    int scaled_asked_ = 0;  // scaled rasters asked for in the frame being drawn
    std::map<std::string, std::string, std::less<>> checked_;  // sprite -> its problem, "" for none
    bool trimmed_ = false;  // memory handed back since the last prerender started
    std::map<std::string, Font, std::less<>> fonts_;
    struct TextEntry {
        Texture texture;
        int width = 0, height = 0;
    };
    LruCache<std::string, TextEntry> texts_{kTextCacheSize};
    bool prerendering_ = false;
    std::uint64_t presents_ = 0;
    std::size_t untrimmed_ = 0;  // bytes of textures dropped since memory was last handed back
    std::int64_t swap_ns_ = 0;
    int warmed_ = 0;  // ways of drawing drawn by warm_up()
    std::vector<DrawCommand> prepared_;  // what prepare() asked for, from its first shown draw
    std::size_t prepared_made_ = 0;      // of which made so far
    std::vector<std::uint32_t> band_;  // pixels on their way into a texture, a band of rows at a time
    Prerenderer prerender_;  // last: its thread ends before the rest goes
};

}  // namespace tf::sdl
