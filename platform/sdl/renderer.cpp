#include "platform/sdl/renderer.hpp"

#include "platform/sdl/font_libs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tf::sdl {
namespace {

Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
}

// A scaled raster's key: the name, a character no name holds, the steps.
std::string scaled_key(std::string_view name, int steps) {
    std::string key(name);
    key += '\0';
    key += std::to_string(steps);
    return key;
}

// Pixels unpacked and handed to a texture at a time: a small buffer kept for
// the run rather than a whole image's worth made and freed for each.
constexpr std::size_t kBandPixels = 32 * 1024;

// The frame of the manifest's frames a draw shows, as the placement counts it.
int frame_of(const DrawSprite& d, const SpriteInfo& info) {
    const int n = std::max(1, info.frames);
    return ((d.frame % n) + n) % n;
}

// The surface goes as soon as its pixels are packed.
PackedSprite rasterise_and_pack(const std::filesystem::path& file, const SpriteInfo& info, double pixel_scale) {
    PackedSprite p;
    p.drawn = rasterise_sprite(file, info, pixel_scale);
    collapse_uniform(p.drawn);
    if (p.drawn.surface) {
        p.pixels = pack(p.drawn.surface);
        SDL_FreeSurface(p.drawn.surface);
        p.drawn.surface = nullptr;
    }
    return p;
}

}  // namespace

void Renderer::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }

Renderer::Renderer(SDL_Renderer* renderer, const Assets& assets) : renderer_(renderer), assets_(assets) {}

Renderer::~Renderer() {
    reset();
}

void Renderer::close_fonts() {
    for (auto& [name, f] : fonts_)
        if (f.font) font_libs().TTF_CloseFont(f.font);
    fonts_.clear();
}

void Renderer::reset() {
    prerender_.cancel();  // made at the old scale
    sprites_.clear();
    kept_.clear();
    scaled_.clear();
    texts_.clear();
    close_fonts();
    prepared_made_ = 0;  // made again, at the new scale
}

void Renderer::set_layout(const common::Letterbox& box) {
    const bool rescale = box.scale != box_.scale;
    box_ = box;
    if (rescale) {
        reset();
        if (prerendering_) prerender();
    }
}

Renderer::SpriteRaster Renderer::to_raster(PackedSprite p) {
    SpriteRaster r;
    r.frame_width = p.drawn.frame_width;
    r.width = p.drawn.width;
    r.height = p.drawn.height;
    r.uniform = p.drawn.uniform;
    if (p.drawn.uniform && !p.pixels.empty()) {
        std::uint32_t pixel = 0;
        unpack_rows(p.pixels, 0, 1, &pixel, 1);
        if (SDL_PixelFormat* f = SDL_AllocFormat(p.pixels.format)) {
            Uint8 red, green, blue, alpha;
            SDL_GetRGBA(pixel, f, &red, &green, &blue, &alpha);
            r.opaque = alpha == 255;
            r.colour = Colour{red, green, blue};
            r.alpha = alpha;
            SDL_FreeFormat(f);
        }
    }
    r.pixels = std::move(p.pixels);
    if (r.pixels.empty()) return r;
    const int w = r.pixels.width;
    const int n = r.uniform || r.frame_width <= 0 ? 1 : std::max(1, w / r.frame_width);
    r.frames.resize(static_cast<std::size_t>(n));
    for (int f = 0; f < n; ++f) {
        FrameTexture& t = r.frames[static_cast<std::size_t>(f)];
        t.from = n == 1 ? 0 : std::max(0, f * r.frame_width - 1);
        t.to = n == 1 ? w : std::min(w, (f + 1) * r.frame_width + 1);
    }
    return r;
}

Renderer::FrameTexture* Renderer::texture(SpriteRaster& r, int frame) {
    if (r.frames.empty()) return nullptr;
    FrameTexture& ft = r.frames[static_cast<std::size_t>(std::clamp<int>(frame, 0, static_cast<int>(r.frames.size()) - 1))];
    ft.drawn = presents_;
    if (ft.texture) return &ft;
    if (ft.failed) return nullptr;
    ft.failed = true;  // until it is made
    const PackedImage& p = r.pixels;
    const int w = ft.to - ft.from;
    Texture t(SDL_CreateTexture(renderer_, p.format, SDL_TEXTUREACCESS_STATIC, w, p.height));
    if (!t) return nullptr;
    const int band_rows = static_cast<int>(std::max<std::size_t>(1, kBandPixels / static_cast<std::size_t>(w)));
    band_.resize(static_cast<std::size_t>(band_rows) * static_cast<std::size_t>(w));
    std::size_t at = 0;
    for (int y = 0; y < p.height; y += band_rows) {
        const int rows = std::min(band_rows, p.height - y);
        at = unpack_rows(p, at, rows, band_.data(), static_cast<std::size_t>(w), ft.from, ft.to);
        const SDL_Rect band{0, y, w, rows};
        if (SDL_UpdateTexture(t.get(), &band, band_.data(), w * 4) != 0) return nullptr;
    }
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeNearest);
    ft.linear = false;
    ft.failed = false;
    ft.texture = std::move(t);
    return &ft;
}

Renderer::FrameTexture* Renderer::slot_for(const DrawSprite& d, const SpriteInfo& info) {
    SpriteRaster* r = nullptr;
    if (const int steps = common::scaled_raster_steps(d)) {
        const std::string key = scaled_key(d.sprite, steps);
        if (auto it = kept_.find(key); it != kept_.end()) r = &it->second;
        else r = scaled_.find(key);
    }
    if (!r) {
        const auto it = sprites_.find(d.sprite);
        if (it == sprites_.end()) return nullptr;
        r = &it->second;
    }
    if (r->frames.empty()) return nullptr;
    const std::size_t f = r->uniform ? 0 : static_cast<std::size_t>(frame_of(d, info));
    return &r->frames[std::min(f, r->frames.size() - 1)];
}

void Renderer::drop_idle_textures() {
    std::vector<std::pair<FrameTexture*, std::size_t>> idle;  // with its bytes
    std::size_t idle_bytes = 0;
    auto collect = [&](SpriteRaster& r) {
        for (FrameTexture& t : r.frames) {
            if (!t.texture || t.drawn == presents_) continue;
            const std::size_t bytes = static_cast<std::size_t>(t.to - t.from) * static_cast<std::size_t>(r.pixels.height) * 4;
            idle.emplace_back(&t, bytes);
            idle_bytes += bytes;
        }
    };
    for (auto& [key, r] : sprites_) collect(r);
    for (auto& [key, r] : kept_) collect(r);
    scaled_.for_each([&](const std::string&, SpriteRaster& r) { collect(r); });
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first->drawn < b.first->drawn; });
    for (auto& [t, bytes] : idle) {
        if (idle_bytes <= kIdleBytes && presents_ - t->drawn < kIdlePresents) break;
        t->texture.reset();
        idle_bytes -= bytes;
        untrimmed_ += bytes;
    }
}

std::size_t Renderer::sprite_textures() {
    std::size_t n = 0;
    auto count = [&](const SpriteRaster& r) {
        for (const FrameTexture& t : r.frames) n += t.texture != nullptr;
    };
    for (const auto& [key, r] : sprites_) count(r);
    for (const auto& [key, r] : kept_) count(r);
    scaled_.for_each([&](const std::string&, const SpriteRaster& r) { count(r); });
    return n;
}

Prerenderer::Job Renderer::job(const std::string& name, const SpriteInfo& info, int steps) const {
    return {steps == kScaleSteps ? name : scaled_key(name, steps), assets_.sprite_file(name), info,
            box_.scale * steps / kScaleSteps};
}

void Renderer::keep(const std::string& key, PackedSprite p) {
    const std::size_t cut = key.find('\0');
    if (cut == std::string::npos) {
        if (assets_.sprites.find(key)) checked_.emplace(key, p.drawn.problem);
        if (!sprites_.contains(key)) sprites_.emplace(key, to_raster(std::move(p)));
        return;
    }
    const std::string_view name = std::string_view(key).substr(0, cut);
    for (const auto& [kept, scale] : kept_scales_) {
        if (kept != name || scaled_key(kept, static_cast<int>(std::lround(scale * kScaleSteps))) != key) continue;
        if (!kept_.contains(key)) kept_.emplace(key, to_raster(std::move(p)));
        return;
    }
    scaled_.put(key, to_raster(std::move(p)));
}

std::vector<std::string> Renderer::sprite_problems() const {
    if (std::string loader = image_loader_problem(); !loader.empty()) return {loader};
    std::vector<std::string> out;
    for (const auto& [name, problem] : checked_)
        if (!problem.empty()) out.push_back(sprite_item(name, problem));
    return out;
}

// ---------------------------------------------------------------- prerendering

Prerenderer::~Prerenderer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Prerenderer::start(std::vector<Job> jobs) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        queue_.clear();
        done_.clear();
        done_bytes_ = 0;
        for (Job& j : jobs) queue_.push_back(std::move(j));
        busy_ = !queue_.empty() || !current_.empty();
        if (!queue_.empty()) start_thread();
    }
    wake_.notify_all();
}

bool Prerenderer::add(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (job.key == current_) return false;
        for (const Job& q : queue_)
            if (q.key == job.key) return false;
        for (const auto& [key, d] : done_)
            if (key == job.key) return false;
        queue_.push_back(std::move(job));
        busy_ = true;
        start_thread();
    }
    wake_.notify_all();
    return true;
}

void Prerenderer::start_thread() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        run();
        SDL_TLSCleanup();  // SDL's per-thread error text, kept for threads it did not start
    });
}

void Prerenderer::cancel() { start({}); }

void Prerenderer::trim() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        trim_ = true;
    }
    wake_.notify_all();
}

void Prerenderer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || trim_ || (!queue_.empty() && done_bytes_ < kPendingBytes); });
        if (quit_) return;
        if (trim_) {
            trim_ = false;
            lock.unlock();
#if defined(__GLIBC__)
            // The surfaces were freed on the drawing thread, into this
            // thread's arena, which keeps the pages unless told otherwise.
            malloc_trim(0);
#endif
            lock.lock();
            continue;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        current_ = job.key;
        const unsigned generation = generation_;
        lock.unlock();
        PackedSprite p = rasterise_and_pack(job.file, job.info, job.pixel_scale);
        lock.lock();
        current_.clear();
        if (generation == generation_) {
            done_bytes_ += p.pixels.bytes();
            done_.emplace_back(std::move(job.key), std::move(p));
        }
        busy_ = !queue_.empty();
        idle_.notify_all();
    }
}

bool Prerenderer::take(std::string& key, PackedSprite& out) {
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return false;
        key = std::move(done_.front().first);
        out = std::move(done_.front().second);
        done_.pop_front();
        done_bytes_ -= out.pixels.bytes();
    }
    wake_.notify_all();  // room for the next
    return true;
}

bool Prerenderer::take(std::string_view key, PackedSprite& out) {
    std::unique_lock lock(mutex_);
    // Under way: it is as good as done.
    idle_.wait(lock, [&] { return current_ != key; });
    for (auto it = done_.begin(); it != done_.end(); ++it) {
        if (it->first != key) continue;
        out = std::move(it->second);
        done_.erase(it);
        done_bytes_ -= out.pixels.bytes();
        lock.unlock();
        wake_.notify_all();
        return true;
    }
    // Not started: drawn now by the caller, so it is not drawn twice.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->key != key) continue;
        queue_.erase(it);
        break;
    }
    return false;
}

std::size_t Prerenderer::outstanding() {
    std::lock_guard lock(mutex_);
    return queue_.size() + (current_.empty() ? 0 : 1);
}

bool Prerenderer::wait_idle(int ms) {
    std::unique_lock lock(mutex_);
    // Also when the finished ones fill the room: only taking them goes on.
    return idle_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return (!busy_ && current_.empty()) || done_bytes_ >= kPendingBytes; });
}

void Renderer::prerender_for(const std::vector<DrawCommand>& draws) {
    std::vector<Prerenderer::Job> jobs;
    for (const DrawCommand& c : draws) {
        const auto* d = std::get_if<DrawSprite>(&c);
        if (!d || sprites_.contains(d->sprite)) continue;
        const SpriteInfo* info = assets_.sprites.find(d->sprite);
        if (!info) continue;
        bool queued = false;
        for (const Prerenderer::Job& j : jobs) queued = queued || j.key == d->sprite;
        if (!queued) jobs.push_back(job(std::string(d->sprite), *info, kScaleSteps));
    }
    prerender_.start(std::move(jobs));
}

void Renderer::prerender() {
    prerendering_ = true;
    trimmed_ = false;
    std::vector<Prerenderer::Job> jobs;
    for (const auto& [name, info] : assets_.sprites.all())
        if (!sprites_.contains(name)) jobs.push_back(job(name, info, kScaleSteps));
    for (const auto& [name, scale] : kept_scales_) {
        const SpriteInfo* info = assets_.sprites.find(name);
        const int steps = static_cast<int>(std::lround(scale * kScaleSteps));
        if (info && steps > 0 && !kept_.contains(scaled_key(name, steps))) jobs.push_back(job(name, *info, steps));
    }
    prerender_.start(std::move(jobs));
}

int Renderer::adopt(double budget_ms) {
    const Uint64 start = SDL_GetPerformanceCounter();
    const double per_ms = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
    int made = 0;
    std::string key;
    PackedSprite p;
    bool empty = true;
    while (static_cast<double>(SDL_GetPerformanceCounter() - start) < budget_ms * per_ms) {
        if (!prerender_.take(key, p)) break;
        empty = false;
        keep(key, std::move(p));
        ++made;
    }
    // Fonts too, one a turn: opening one reads its file.
    if (prerendering_ && made == 0 && fonts_.size() < assets_.fonts.size()) {
        for (const auto& [fname, f] : assets_.fonts) {
            if (fonts_.contains(fname)) continue;
            font(fname);
            break;
        }
    }
    // Everything made: what its making freed goes back to the system.
    if (prerendering_ && !trimmed_ && empty && prerender_.outstanding() == 0) {
        trimmed_ = true;
        prerender_.trim();
    }
    return made;
}

Renderer::SpriteRaster* Renderer::sprite(std::string_view name, const SpriteInfo& info) {
    if (auto it = sprites_.find(name); it != sprites_.end()) return &it->second;
    std::string key(name);
    PackedSprite ready;
    if (!prerender_.take(name, ready)) ready = rasterise_and_pack(assets_.sprite_file(key), info, box_.scale);
    keep(key, std::move(ready));
    return &sprites_.find(key)->second;
}

Renderer::SpriteRaster* Renderer::scaled_sprite(std::string_view name, const SpriteInfo& info, int steps) {
    const std::string key = scaled_key(name, steps);
    if (auto it = kept_.find(key); it != kept_.end()) return &it->second;
    if (SpriteRaster* r = scaled_.find(key)) return r;
    // Made on the prerender thread; until then the scale-1 raster stands in.
    if (scaled_asked_ < kScaledPerFrame && prerender_.outstanding() < kScaledQueued &&
        prerender_.add(job(std::string(name), info, steps)))
        ++scaled_asked_;
    return nullptr;
}

TTF_Font* Renderer::font(const std::string& name) {
    if (auto it = fonts_.find(name); it != fonts_.end()) return it->second.font;
    Font f;
    // The fonts are not found yet: nothing is kept, so that a later call opens it.
    if (assets_.fonts.empty()) return nullptr;
    // Found, so the font libraries are open (the check opened them).
    const FontLibs& ttf = font_libs();
    if (auto it = assets_.fonts.find(name); it != assets_.fonts.end()) {
        // The manifest's size is in canvas units; open it at output pixels.
        const int px = common::whole_pixels(it->second.size * box_.scale);
        if (ttf.ready) f.font = ttf.TTF_OpenFont(it->second.file.string().c_str(), px);
    }
    fonts_.emplace(name, f);
    return f.font;
}

// The raster a draw samples: its scaled copy where it is drawn scaled
// enough to want one, else the sprite's own.
Renderer::SpriteRaster* Renderer::raster_for(const DrawSprite& d, const SpriteInfo& info, bool& scaled) {
    SpriteRaster* r = nullptr;
    if (const int steps = common::scaled_raster_steps(d)) r = scaled_sprite(d.sprite, info, steps);
    scaled = r != nullptr;
    return r ? r : sprite(d.sprite, info);
}

void Renderer::draw(const DrawSprite& d) {
    const SpriteInfo* info = assets_.sprites.find(d.sprite);
    if (!info || !common::shows(d)) return;
    bool scaled = false;
    SpriteRaster* r = raster_for(d, *info, scaled);
    if (r->uniform && d.rot == 0 && !r->pixels.empty()) {
        // One colour, unturned: a filled box, which samples no texture (a
        // fade's layer covers the whole canvas every frame).
        const common::SpritePlacement p = common::place_sprite(d, *info, r->frame_width, r->height, scaled, box_);
        const auto mod = [](int a, int b) { return static_cast<Uint8>((a * b + 127) / 255); };
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, mod(r->colour.r, d.colour.r), mod(r->colour.g, d.colour.g),
                               mod(r->colour.b, d.colour.b), mod(r->alpha, alpha_byte(d.alpha)));
        const SDL_FRect box{p.x, p.y, p.w, p.h};
        SDL_RenderFillRectF(renderer_, &box);
        return;
    }
    FrameTexture* ft = texture(*r, r->uniform ? 0 : frame_of(d, *info));
    if (!ft) return;
    SDL_Texture* t = ft->texture.get();

    const common::SpritePlacement p = common::place_sprite(d, *info, r->frame_width, r->height, scaled, box_);
    // A one-colour image is its one pixel, stretched over the same box; any
    // other's frame lies in its texture after the column before it, if any.
    const SDL_Rect src = r->uniform ? SDL_Rect{0, 0, 1, 1} : SDL_Rect{p.src_x - ft->from, 0, p.src_w, p.src_h};
    const SDL_FRect dst{p.x, p.y, p.w, p.h};
    // Texel centres land on pixel centres, so nearest sampling gives the
    // very pixels linear would, for less work.
    sample(*ft, !p.pixel_copy);
    const SDL_FPoint centre{p.centre_x, p.centre_y};
    int flip = SDL_FLIP_NONE;
    if (p.flip_x) flip |= SDL_FLIP_HORIZONTAL;
    if (p.flip_y) flip |= SDL_FLIP_VERTICAL;

    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    SDL_RenderCopyExF(renderer_, t, &src, &dst, p.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

std::size_t Renderer::first_shown(const std::vector<DrawCommand>& draws) const {
    for (std::size_t i = draws.size(); i-- > 0;) {
        const auto* d = std::get_if<DrawSprite>(&draws[i]);
        if (d && covers_canvas(*d)) return i;
    }
    return 0;
}

void Renderer::make_ahead(const DrawSprite& d) {
    const SpriteInfo* info = assets_.sprites.find(d.sprite);
    if (!info || !common::shows(d)) return;
    bool scaled = false;
    SpriteRaster* r = raster_for(d, *info, scaled);
    if (r->uniform && d.rot == 0 && !r->pixels.empty()) return;  // drawn as a filled box
    FrameTexture* ft = texture(*r, r->uniform ? 0 : frame_of(d, *info));
    if (!ft) return;
    // Its sampling too, as its draw will set it (nothing of it is queued now).
    sample(*ft, !common::place_sprite(d, *info, r->frame_width, r->height, scaled, box_).pixel_copy);
}

void Renderer::prepare(std::vector<DrawCommand> draws) {
    prepared_ = std::move(draws);
    prepared_.erase(prepared_.begin(), prepared_.begin() + static_cast<std::ptrdiff_t>(first_shown(prepared_)));
    prepared_made_ = 0;
}

bool Renderer::prepare_some(double budget_ms) {
    if (!renderer_) return false;
    const Uint64 start = SDL_GetPerformanceCounter();
    const double per_ms = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
    while (prepared_made_ < prepared_.size()) {
        const DrawCommand& c = prepared_[prepared_made_++];
        if (const auto* d = std::get_if<DrawSprite>(&c)) make_ahead(*d);
        else if (const auto& t = std::get<DrawText>(c); !t.text.empty() && t.alpha > 0) text(t);
        if (static_cast<double>(SDL_GetPerformanceCounter() - start) >= budget_ms * per_ms) break;
    }
    return prepared_made_ < prepared_.size();
}

void Renderer::release_prepared() {
    prepared_.clear();
    prepared_made_ = 0;
}

bool Renderer::covers_canvas(const DrawSprite& d) const {
    if (!(d.alpha >= 1) || d.rot != 0) return false;
    const auto it = sprites_.find(d.sprite);
    const SpriteInfo* info = assets_.sprites.find(d.sprite);
    if (it == sprites_.end() || !info || !it->second.opaque || it->second.pixels.empty()) return false;
    // The box in canvas units; a mirrored one turns about its origin.
    const double sx = std::abs(d.xscale), sy = std::abs(d.yscale);
    const double left = d.x - (d.xscale < 0 ? info->width - info->origin_x : info->origin_x) * sx;
    const double top = d.y - (d.yscale < 0 ? info->height - info->origin_y : info->origin_y) * sy;
    return left <= 0 && top <= 0 && left + info->width * sx >= box_.canvas.width &&
           top + info->height * sy >= box_.canvas.height;
}

bool Renderer::same_uniform_box(const DrawSprite& a, const DrawSprite& b) const {
    if (a.sprite != b.sprite || a.x != b.x || a.y != b.y || a.xscale != b.xscale || a.yscale != b.yscale ||
        a.rot != b.rot || !(a.colour == b.colour))
        return false;
    if (!(a.alpha > 0 && a.alpha < 1 && b.alpha > 0 && b.alpha < 1)) return false;
    const auto it = sprites_.find(a.sprite);
    return it != sprites_.end() && it->second.uniform;
}

void Renderer::sample(FrameTexture& r, bool linear) {
    // A texture's sampling holds for every draw of it still queued in the
    // frame, so it only ever changes from nearest to linear: once a draw
    // has scaled it, it stays linear, which gives its pixel-for-pixel copies
    // the same pixels anyway.
    if (!linear || r.linear) return;
    r.linear = true;
    SDL_SetTextureScaleMode(r.texture.get(), SDL_ScaleModeLinear);
}

Renderer::TextEntry* Renderer::text(const DrawText& d) {
    // Rendered white and tinted at draw time, so one texture serves every colour.
    std::string key = d.font;
    key += '\0';
    key += d.text;
    TextEntry* e = texts_.find(key);
    if (!e) {
        TTF_Font* f = font(d.font);
        if (!f) return nullptr;
        TextEntry entry;
        // Wrapped rendering with no width limit breaks lines at '\n' only.
        if (SDL_Surface* s = font_libs().TTF_RenderUTF8_Blended_Wrapped(f, d.text.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
            entry.width = s->w;
            entry.height = s->h;
            entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, s));
            SDL_FreeSurface(s);
            if (entry.texture) {
                SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
                // Always copied unscaled onto whole pixels.
                SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeNearest);
            }
        }
        e = &texts_.put(key, std::move(entry));
    }
    return e->texture ? e : nullptr;
}

void Renderer::draw(const DrawText& d) {
    if (d.text.empty() || !(d.alpha > 0)) return;
    TextEntry* e = text(d);
    if (!e) return;
    SDL_Texture* t = e->texture.get();
    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    // Text is already at output resolution: place it on whole pixels, unscaled.
    const SDL_Rect dst{box_.whole_pixel_x(d.x), box_.whole_pixel_y(d.y),
                       e->width, e->height};
    SDL_RenderCopy(renderer_, t, nullptr, &dst);
}

bool Renderer::warm_up() {
    // A software GL builds code for each texture format, sampling, size kind
    // (a power of two or not, across and down) and blending it meets.
    static constexpr int kSizes[][2] = {{1, 1}, {3, 3}, {2, 3}, {3, 2}};
    static constexpr int kWays = 2 * 4 + 1;
    if (!renderer_ || warmed_ >= kWays) return false;
    const int way = warmed_++;
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_FRect dst{0, 0, 2.5f, 2.5f};
    if (way == kWays - 1) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 128);
        SDL_RenderFillRectF(renderer_, &dst);
    } else {
        const int w = kSizes[way / 2][0], h = kSizes[way / 2][1];
        const bool linear = way % 2 != 0;
        const std::uint32_t pixels[9] = {0x80ffffffu, 0x80ffffffu, 0x80ffffffu, 0x80ffffffu, 0x80ffffffu,
                                         0x80ffffffu, 0x80ffffffu, 0x80ffffffu, 0x80ffffffu};
        Texture t(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h));
        if (!t) return warmed_ < kWays;
        SDL_UpdateTexture(t.get(), nullptr, pixels, w * 4);
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t.get(), 200, 200, 200);
        SDL_SetTextureAlphaMod(t.get(), 128);
        SDL_SetTextureScaleMode(t.get(), linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopyExF(renderer_, t.get(), nullptr, &dst, linear ? 10.0 : 0.0, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(renderer_);  // the texture goes when this returns
    return warmed_ < kWays;
}

void Renderer::draw_ring(const Box& b) {
    // A dark band with a light one inside it, a little outside the target's
    // box, so that it shows on the light ground and on a dark button alike.
    const double unit = box_.scale;
    auto band = [&](double grow, double width, Uint8 r, Uint8 g, Uint8 bl) {
        const int x0 = static_cast<int>(std::lround(box_.pixel_x(b.x0) - grow * unit));
        const int y0 = static_cast<int>(std::lround(box_.pixel_y(b.y0) - grow * unit));
        const int x1 = static_cast<int>(std::lround(box_.pixel_x(b.x1) + grow * unit));
        const int y1 = static_cast<int>(std::lround(box_.pixel_y(b.y1) + grow * unit));
        const int w = std::max(1, static_cast<int>(std::lround(width * unit)));
        const SDL_Rect sides[] = {{x0, y0, x1 - x0, w}, {x0, y1 - w, x1 - x0, w}, {x0, y0, w, y1 - y0}, {x1 - w, y0, w, y1 - y0}};
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, r, g, bl, 255);
        SDL_RenderFillRects(renderer_, sides, 4);
    };
    band(kRingOutside, kRingWidth, kRingDark.r, kRingDark.g, kRingDark.b);
    band(kRingOutside - kRingWidth, kRingWidth / 2, 255, 255, 255);
}

void Renderer::present(const std::vector<DrawCommand>& draws, const std::optional<Box>& ring) {
    const SDL_Rect canvas{static_cast<int>(box_.left), static_cast<int>(box_.top), box_.width_px, box_.height_px};
    const Colour ground = box_.canvas.ground;
    if (box_.has_bars()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, ground.r, ground.g, ground.b, 255);  // the bars: the same ground
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, ground.r, ground.g, ground.b, 255);
        SDL_RenderFillRect(renderer_, &canvas);
        SDL_RenderSetClipRect(renderer_, &canvas);
    } else {
        // The canvas is the whole output: one clear, and nothing to clip.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, ground.r, ground.g, ground.b, 255);
        SDL_RenderClear(renderer_);
    }
    scaled_asked_ = 0;
    ++presents_;
    // Screen fades are whole-canvas layers of one colour, a new one on top
    // every frame: what lies under an opaque one is not drawn, and a run of
    // the same translucent layer is drawn once, at the opacity the run adds
    // up to (each layer lets 1 - alpha of what is under it through).
    const std::size_t from = first_shown(draws);
    // What this present draws is marked first, so that what it does not
    // draw can make room before new textures are made; so is what was made
    // ahead for the screen to come.
    const auto mark = [this](const DrawCommand& c) {
        if (const auto* d = std::get_if<DrawSprite>(&c))
            if (const SpriteInfo* info = assets_.sprites.find(d->sprite))
                if (FrameTexture* t = slot_for(*d, *info)) t->drawn = presents_;
    };
    for (std::size_t i = from; i < draws.size(); ++i) mark(draws[i]);
    for (std::size_t i = 0; i < prepared_made_; ++i) mark(prepared_[i]);
    drop_idle_textures();
    for (std::size_t i = from; i < draws.size(); ++i) {
        const auto* d = std::get_if<DrawSprite>(&draws[i]);
        if (!d) {
            draw(std::get<DrawText>(draws[i]));
            continue;
        }
        double through = 1 - d->alpha;
        std::size_t j = i + 1;
        for (; j < draws.size(); ++j) {
            const auto* next = std::get_if<DrawSprite>(&draws[j]);
            if (!next || !same_uniform_box(*d, *next)) break;
            through *= 1 - next->alpha;
        }
        if (j == i + 1) {
            draw(*d);
            continue;
        }
        DrawSprite merged = *d;
        merged.alpha = 1 - through;
        draw(merged);
        i = j - 1;
    }
    if (ring) draw_ring(*ring);
    swap_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    SDL_RenderPresent(renderer_);
    // The smaller textures came from the heap, which keeps their pages
    // unless told otherwise: told on the prerender thread, now and then,
    // once this frame is drawn.
    if (untrimmed_ >= kIdleBytes) {
        untrimmed_ = 0;
        prerender_.trim();
    }
}

}  // namespace tf::sdl
