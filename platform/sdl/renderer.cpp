#include "platform/sdl/renderer.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace tf::sdl {
namespace {

Uint8 alpha_byte(double alpha) {
    return static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
}

int to_pixels(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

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
    sprites_.clear();
    texts_.clear();
    close_fonts();
}

void Renderer::set_layout(const Letterbox& box) {
    const bool rescale = box.scale != box_.scale;
    box_ = box;
    if (rescale) reset();
}

const Renderer::SpriteRaster* Renderer::sprite(const std::string& name, const SpriteInfo& info) {
    if (auto it = sprites_.find(name); it != sprites_.end()) return &it->second;
    SpriteRaster r;
    // The strip of frames at the output's resolution, so that nothing is
    // scaled at draw time unless the game scales it.
    r.width = to_pixels(info.frames * info.width * box_.scale);
    r.height = to_pixels(info.height * box_.scale);
    if (SDL_RWops* rw = SDL_RWFromFile(assets_.sprite_file(name).string().c_str(), "rb")) {
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, r.width, r.height);
        SDL_RWclose(rw);
        if (s) {
            r.width = s->w;
            r.height = s->h;
            r.texture.reset(SDL_CreateTextureFromSurface(renderer_, s));
            SDL_FreeSurface(s);
            if (r.texture) {
                SDL_SetTextureBlendMode(r.texture.get(), SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(r.texture.get(), SDL_ScaleModeLinear);
            }
        }
    }
    return &sprites_.emplace(name, std::move(r)).first->second;
}

TTF_Font* Renderer::font(const std::string& name) {
    if (auto it = fonts_.find(name); it != fonts_.end()) return it->second.font;
    Font f;
    if (auto it = assets_.fonts.find(name); it != assets_.fonts.end()) {
        // The manifest's size is in canvas units; open it at output pixels.
        const int px = to_pixels(it->second.size * box_.scale);
        f.font = TTF_OpenFont(it->second.file.string().c_str(), px);
    }
    fonts_.emplace(name, f);
    return f.font;
}

void Renderer::draw(const DrawSprite& d) {
    const SpriteInfo* info = assets_.sprites.find(d.sprite);
    if (!info || !(d.alpha > 0) || d.xscale == 0 || d.yscale == 0) return;
    const SpriteRaster* r = sprite(d.sprite, *info);
    if (!r->texture) return;

    const int n = info->frames;
    const int f = ((d.frame % n) + n) % n;
    const int x0 = static_cast<int>(std::lround(static_cast<double>(f) * r->width / n));
    const int x1 = static_cast<int>(std::lround(static_cast<double>(f + 1) * r->width / n));
    const SDL_Rect src{x0, 0, x1 - x0, r->height};

    // A mirrored image is flipped inside its box, so the origin sits at the
    // far side of the box: the point under the origin stays put.
    const double sx = std::abs(d.xscale) * box_.scale, sy = std::abs(d.yscale) * box_.scale;
    const double ox = (d.xscale < 0 ? info->width - info->origin_x : info->origin_x) * sx;
    const double oy = (d.yscale < 0 ? info->height - info->origin_y : info->origin_y) * sy;
    const SDL_FRect dst{static_cast<float>(box_.pixel_x(d.x) - ox), static_cast<float>(box_.pixel_y(d.y) - oy),
                        static_cast<float>(info->width * sx), static_cast<float>(info->height * sy)};
    const SDL_FPoint centre{static_cast<float>(ox), static_cast<float>(oy)};
    int flip = SDL_FLIP_NONE;
    if (d.xscale < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (d.yscale < 0) flip |= SDL_FLIP_VERTICAL;

    SDL_Texture* t = r->texture.get();
    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    // The game turns counter-clockwise; SDL's angle turns clockwise on screen.
    SDL_RenderCopyExF(renderer_, t, &src, &dst, -d.rot, &centre, static_cast<SDL_RendererFlip>(flip));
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
            if (entry.texture) SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        }
        e = &texts_.put(key, std::move(entry));
    }
    if (!e->texture) return;
    SDL_Texture* t = e->texture.get();
    SDL_SetTextureColorMod(t, d.colour.r, d.colour.g, d.colour.b);
    SDL_SetTextureAlphaMod(t, alpha_byte(d.alpha));
    // Text is already at output resolution: place it on whole pixels, unscaled.
    const SDL_Rect dst{static_cast<int>(std::lround(box_.pixel_x(d.x))), static_cast<int>(std::lround(box_.pixel_y(d.y))),
                       e->width, e->height};
    SDL_RenderCopy(renderer_, t, nullptr, &dst);
}

void Renderer::present(const std::vector<DrawCommand>& draws) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect canvas{static_cast<int>(box_.left), static_cast<int>(box_.top), box_.width_px, box_.height_px};
    SDL_SetRenderDrawColor(renderer_, kCanvas.r, kCanvas.g, kCanvas.b, 255);
    SDL_RenderFillRect(renderer_, &canvas);
    SDL_RenderSetClipRect(renderer_, &canvas);
    for (const DrawCommand& c : draws) std::visit([this](const auto& d) { draw(d); }, c);
    SDL_RenderPresent(renderer_);
}

}  // namespace tf::sdl
