// Draws a frame's draw list with an SDL renderer at the window's real
// resolution: sprites are rasterised from their SVG files and text from its
// font at the current pixel scale, and rasterised again when it changes.
// A sprite the game draws evenly scaled (a 3x3 tile at 1.3, a sliding tile)
// gets a raster of its own at that scale, so it is never stretched on the GPU.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.hpp"
#include "platform/sdl/assets.hpp"
#include "platform/common/letterbox.hpp"
#include "platform/common/sprite_placement.hpp"
#include "platform/sdl/lru_cache.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace tf::sdl {

// A sprite rasterised into memory, not yet a texture.
struct Drawn {
    SDL_Surface* surface = nullptr;  // null: the file could not be rasterised
    int frame_width = 0, width = 0, height = 0;
};

// Rasterises sprites on a thread of its own, so that the first frame of a
// screen finds its images ready instead of rasterising them inside it. Only
// the surfaces are made there; textures are made on the drawing thread.
class Prerenderer {
public:
    struct Job {
        std::string name;
        std::filesystem::path file;
        SpriteInfo info;
        double pixel_scale;
    };
    Prerenderer() = default;
    ~Prerenderer();
    Prerenderer(const Prerenderer&) = delete;
    Prerenderer& operator=(const Prerenderer&) = delete;

    // Replaces whatever is queued or done with `jobs` (starting the thread once).
    void start(std::vector<Job> jobs);
    void cancel();
    // The oldest finished sprite; false when none is.
    bool take(std::string& name, Drawn& out);
    // That sprite when it is finished; otherwise false, and it is taken off the queue.
    bool take(std::string_view name, Drawn& out);
    // Waits until nothing is queued or being drawn (for tests); false on timeout.
    bool wait_idle(int ms);

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::deque<std::pair<std::string, Drawn>> done_;
    unsigned generation_ = 0;  // a start or cancel drops the work of earlier ones
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, const Assets& assets);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where the canvas lies; a new pixel scale drops every raster made at the old one.
    void set_layout(const common::Letterbox& box);
    // Drops every texture (after the device lost them).
    void reset();
    // Starts rasterising every sprite of the manifest in the background (and
    // again after a change of scale); adopt() makes textures of what is done.
    void prerender();
    // Makes textures of finished sprites for up to `budget_ms`, and opens one
    // font when there were none; returns how many textures it made.
    int adopt(double budget_ms);
    bool prerender_idle(int ms) { return prerender_.wait_idle(ms); }
    std::size_t sprite_rasters() const { return sprites_.size(); }
    // Clears the output, draws the list inside the canvas and presents it.
    void present(const std::vector<DrawCommand>& draws);

    // Rendered texts kept at most; more than any one frame draws.
    static constexpr std::size_t kTextCacheSize = 512;

    // Scaled sprite rasters held now (for tests of the bound).
    std::size_t scaled_rasters() const { return scaled_.size(); }

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;
    struct SpriteRaster {
        Texture texture;  // null: the file could not be rasterised
        int width = 0, height = 0;
        int frame_width = 0;  // pixels per frame: every frame equally wide
        bool linear = false;  // the texture's sampling now: linear, else nearest
    };
    struct Font {
        TTF_Font* font = nullptr;  // null: could not be opened
    };

    SpriteRaster* sprite(std::string_view name, const SpriteInfo& info);
    // The raster at scale steps/common::kScaleSteps, or null once this frame's budget is spent.
    SpriteRaster* scaled_sprite(std::string_view name, const SpriteInfo& info, int steps);
    SpriteRaster rasterise(const std::string& name, const SpriteInfo& info, double scale) const;
    SpriteRaster to_texture(Drawn d) const;
    TTF_Font* font(const std::string& name);
    void draw(const DrawSprite& d);
    // Nearest sampling for textures only ever copied pixel for pixel, linear
    // once a draw scales or turns one.
    void sample(SpriteRaster& r, bool linear);
    void draw(const DrawText& d);
    void close_fonts();

    SDL_Renderer* renderer_;
    const Assets& assets_;
    common::Letterbox box_;
    std::map<std::string, SpriteRaster, std::less<>> sprites_;
    LruCache<std::string, SpriteRaster> scaled_{common::kScaledRastersKept};
    int scaled_made_ = 0;  // scaled rasters made in the frame being drawn
    std::map<std::string, Font, std::less<>> fonts_;
    struct TextEntry {
        Texture texture;
        int width = 0, height = 0;
    };
    LruCache<std::string, TextEntry> texts_{kTextCacheSize};
    bool prerendering_ = false;
    Prerenderer prerender_;  // last: its thread ends before the rest goes
};

}  // namespace tf::sdl
