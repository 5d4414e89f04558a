#include "platform/sdl/renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace tf::sdl {
namespace {

Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
}

// The SVG text with its root element sized to exactly w x h pixels and told
// to fill them, so the image spans whole pixels on both axes (the loader's own
// sizing keeps the aspect ratio, which leaves one edge inside a pixel). Empty
// when the root element has no width, height or viewBox to rewrite.
std::string sized_svg(const std::string& svg, int w, int h) {
    const std::size_t open = svg.find("<svg");
    if (open == std::string::npos) return {};
    const std::size_t close = svg.find('>', open);
    if (close == std::string::npos) return {};
    std::string tag = svg.substr(open, close - open);
    if (tag.find("viewBox") == std::string::npos) return {};
    for (auto [name, value] : {std::pair{" width=", w}, {" height=", h}}) {
        const std::size_t at = tag.find(name);
        if (at == std::string::npos) return {};
        const std::size_t q = at + std::string_view(name).size();
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return {};
        const std::size_t end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return {};
        tag.replace(q + 1, end - q - 1, std::to_string(value));
    }
    const bool self_closing = !tag.empty() && tag.back() == '/';
    if (self_closing) tag.pop_back();
    tag += " preserveAspectRatio=\"none\"";
    if (self_closing) tag += '/';
    return svg.substr(0, open) + tag + svg.substr(close);
}

}  // namespace

void Renderer::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }

Renderer::Renderer(SDL_Renderer* renderer, const Assets& assets) : renderer_(renderer), assets_(assets) {}

Renderer::~Renderer() {
    reset();
}

void Renderer::close_fonts() {
    for (auto& [name, f] : fonts_)
        if (f.font) TTF_CloseFont(f.font);
    fonts_.clear();
}

void Renderer::reset() {
    prerender_.cancel();  // made at the old scale
    sprites_.clear();
    scaled_.clear();
    texts_.clear();
    close_fonts();
}

void Renderer::set_layout(const common::Letterbox& box) {
    const bool rescale = box.scale != box_.scale;
    box_ = box;
    if (rescale) {
        reset();
        if (prerendering_) prerender();
    }
}

// Reads and rasterises one sprite's SVG at `pixel_scale` output pixels per
// canvas unit. Touches no renderer, so the prerender thread runs it too.
static Drawn draw_svg(const std::filesystem::path& file, const SpriteInfo& info, double pixel_scale) {
    Drawn d;
    const common::RasterSize size = common::raster_size(info, pixel_scale);
    d.frame_width = size.frame_width;
    d.width = size.width;
    d.height = size.height;
    std::ifstream in(file, std::ios::binary);
    std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (std::string sized = sized_svg(svg, d.width, d.height); !sized.empty()) svg = std::move(sized);
    if (SDL_RWops* rw = in ? SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())) : nullptr) {
        d.surface = IMG_LoadSizedSVG_RW(rw, d.width, d.height);
        SDL_RWclose(rw);
        if (d.surface) {
            // An SVG that could not be resized keeps its aspect ratio, so one
            // side may come out a pixel short.
            d.frame_width = std::min(d.frame_width, d.surface->w / std::max(1, info.frames));
            d.width = d.surface->w;
            d.height = d.surface->h;
        }
    }
    return d;
}

Renderer::SpriteRaster Renderer::to_texture(Drawn d) const {
    SpriteRaster r;
    r.frame_width = d.frame_width;
    r.width = d.width;
    r.height = d.height;
    if (d.surface) {
        r.texture.reset(SDL_CreateTextureFromSurface(renderer_, d.surface));
        SDL_FreeSurface(d.surface);
        if (r.texture) {
            SDL_SetTextureBlendMode(r.texture.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(r.texture.get(), SDL_ScaleModeNearest);
        }
    }
    return r;
}

Renderer::SpriteRaster Renderer::rasterise(const std::string& name, const SpriteInfo& info, double scale) const {
    return to_texture(draw_svg(assets_.sprite_file(name), info, scale * box_.scale));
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
    for (auto& [name, d] : done_)
        if (d.surface) SDL_FreeSurface(d.surface);
}

void Prerenderer::start(std::vector<Job> jobs) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        queue_.clear();
        for (auto& [name, d] : done_)
            if (d.surface) SDL_FreeSurface(d.surface);
        done_.clear();
        for (Job& j : jobs) queue_.push_back(std::move(j));
        busy_ = !queue_.empty() || busy_;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] {
            run();
            SDL_TLSCleanup();  // SDL's per-thread error text, kept for threads it did not start
        });
    }
    wake_.notify_all();
}

void Prerenderer::cancel() { start({}); }

void Prerenderer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        const unsigned generation = generation_;
        lock.unlock();
        Drawn d = draw_svg(job.file, job.info, job.pixel_scale);
        lock.lock();
        if (generation == generation_) done_.emplace_back(std::move(job.name), d);
        else if (d.surface) SDL_FreeSurface(d.surface);
        busy_ = !queue_.empty();
        idle_.notify_all();
    }
}

bool Prerenderer::take(std::string& name, Drawn& out) {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return false;
    name = std::move(done_.front().first);
    out = done_.front().second;
    done_.pop_front();
    return true;
}

bool Prerenderer::take(std::string_view name, Drawn& out) {
    std::lock_guard lock(mutex_);
    for (auto it = done_.begin(); it != done_.end(); ++it) {
        if (it->first != name) continue;
        out = it->second;
        done_.erase(it);
        return true;
    }
    // Not done yet: drawn now by the caller, so it is not drawn twice.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->name != name) continue;
        queue_.erase(it);
        break;
    }
    return false;
}

bool Prerenderer::wait_idle(int ms) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !busy_; });
}

void Renderer::prerender() {
    prerendering_ = true;
    std::vector<Prerenderer::Job> jobs;
    for (const auto& [name, info] : assets_.sprites.all())
        if (!sprites_.contains(name)) jobs.push_back({name, assets_.sprite_file(name), info, box_.scale});
    prerender_.start(std::move(jobs));
}

int Renderer::adopt(double budget_ms) {
    const Uint64 start = SDL_GetPerformanceCounter();
    const double per_ms = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
    int made = 0;
    std::string name;
    Drawn d;
    while ((static_cast<double>(SDL_GetPerformanceCounter() - start) < budget_ms * per_ms) && prerender_.take(name, d)) {
        if (sprites_.contains(name)) {
            if (d.surface) SDL_FreeSurface(d.surface);
            continue;
        }
        sprites_.emplace(name, to_texture(d));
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
    return made;
}

Renderer::SpriteRaster* Renderer::sprite(std::string_view name, const SpriteInfo& info) {
    if (auto it = sprites_.find(name); it != sprites_.end()) return &it->second;
    std::string key(name);
    Drawn ready;
    SpriteRaster r = prerender_.take(name, ready) ? to_texture(ready) : rasterise(key, info, 1.0);
    return &sprites_.emplace(std::move(key), std::move(r)).first->second;
}

Renderer::SpriteRaster* Renderer::scaled_sprite(std::string_view name, const SpriteInfo& info, int steps) {
    std::string key(name);
    key += '\0';
    key += std::to_string(steps);
    if (SpriteRaster* r = scaled_.find(key)) return r;
    if (scaled_made_ >= common::kScaledRastersPerFrame) return nullptr;
    ++scaled_made_;
    return &scaled_.put(key, rasterise(std::string(name), info, static_cast<double>(steps) / common::kScaleSteps));
}

TTF_Font* Renderer::font(const std::string& name) {
    if (auto it = fonts_.find(name); it != fonts_.end()) return it->second.font;
    Font f;
    if (auto it = assets_.fonts.find(name); it != assets_.fonts.end()) {
        // The manifest's size is in canvas units; open it at output pixels.
        const int px = common::whole_pixels(it->second.size * box_.scale);
        f.font = TTF_OpenFont(it->second.file.string().c_str(), px);
    }
    fonts_.emplace(name, f);
    return f.font;
}

void Renderer::draw(const DrawSprite& d) {
    const SpriteInfo* info = assets_.sprites.find(d.sprite);
    if (!info || !common::shows(d)) return;
    SpriteRaster* r = nullptr;
    if (const int steps = common::scaled_raster_steps(d)) r = scaled_sprite(d.sprite, *info, steps);
    const bool scaled = r != nullptr;
    if (!r) r = sprite(d.sprite, *info);
    if (!r->texture) return;

    const common::SpritePlacement p = common::place_sprite(d, *info, r->frame_width, r->height, scaled, box_);
    const SDL_Rect src{p.src_x, 0, p.src_w, p.src_h};
    const SDL_FRect dst{p.x, p.y, p.w, p.h};
    // Texel centres land on pixel centres, so nearest sampling gives the
    // very pixels linear would, for less work.
    sample(*r, !p.pixel_copy);
    const SDL_FPoint centre{p.centre_x, p.centre_y};
    int flip = SDL_FLIP_NONE;
    if (p.flip_x) flip |= SDL_FLIP_HORIZONTAL;
    if (p.flip_y) flip |= SDL_FLIP_VERTICAL;

    SDL_Texture* t = r->texture.get();
    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    SDL_RenderCopyExF(renderer_, t, &src, &dst, p.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::sample(SpriteRaster& r, bool linear) {
    // A texture's sampling holds for every draw of it still queued in the
    // frame, so it only ever changes from nearest to linear: once a draw
    // has scaled it, it stays linear, which gives its pixel-for-pixel copies
    // the same pixels anyway.
    if (!linear || r.linear) return;
    r.linear = true;
    SDL_SetTextureScaleMode(r.texture.get(), SDL_ScaleModeLinear);
}

void Renderer::draw(const DrawText& d) {
    if (d.text.empty() || !(d.alpha > 0)) return;
    // Rendered white and tinted at draw time, so one texture serves every colour.
    std::string key = d.font;
    key += '\0';
    key += d.text;
    TextEntry* e = texts_.find(key);
    if (!e) {
        TTF_Font* f = font(d.font);
        if (!f) return;
        TextEntry entry;
        // Wrapped rendering with no width limit breaks lines at '\n' only.
        if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, d.text.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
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
    if (!e->texture) return;
    SDL_Texture* t = e->texture.get();
    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    // Text is already at output resolution: place it on whole pixels, unscaled.
    const SDL_Rect dst{box_.whole_pixel_x(d.x), box_.whole_pixel_y(d.y),
                       e->width, e->height};
    SDL_RenderCopy(renderer_, t, nullptr, &dst);
}

void Renderer::present(const std::vector<DrawCommand>& draws) {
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
    scaled_made_ = 0;
    for (const DrawCommand& c : draws) std::visit([this](const auto& d) { draw(d); }, c);
    SDL_RenderPresent(renderer_);
}

}  // namespace tf::sdl
