// twofold-floor [SPRITES]: the bare SDL2 program the desktop benchmarks
// measure the game against. The same window (TWOFOLD_WINDOW, default the
// canvas's 640x1136), renderer flags and update clock as the game, and every
// update it clears, copies SPRITES alpha-blended 100x100 images (default 80)
// that move a pixel a frame, and presents: what a program that redraws
// everything 60 times a second costs. Keeps the same frame log
// (TWOFOLD_FRAME_LOG), marking the updates that took a mouse button's
// press or release, and ends on window close or SIGTERM.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/common/fixed_step.hpp"
#include "platform/sdl/frame_log.hpp"

int main(int argc, char** argv) {
    const int sprites = argc > 1 ? std::clamp(std::atoi(argv[1]), 0, 100000) : 80;
    int w = 640, h = 1136;
    if (const char* env = std::getenv("TWOFOLD_WINDOW")) std::sscanf(env, "%dx%d", &w, &h);
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "twofold-floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Twofold floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (window && !r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        std::fprintf(stderr, "twofold-floor: %s\n", SDL_GetError());
        return 1;
    }
    // A rounded, half-transparent tile face.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int dx = std::max({12 - x, x - 87, 0}), dy = std::max({12 - y, y - 87, 0});
            const Uint8 a = dx * dx + dy * dy <= 144 ? 230 : 0;
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = SDL_MapRGBA(s->format, 200, 140, 60, a);
        }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);

    tf::sdl::FrameLog log = tf::sdl::FrameLog::from_environment("TWOFOLD_FRAME_LOG");
    tf::common::FixedStep clock(SDL_GetPerformanceFrequency());
    clock.restart(SDL_GetPerformanceCounter());
    long frame = 0;
    bool input = false;  // a button went down or up since the last update
    for (bool running = true; running;) {
        const std::int64_t wake = tf::sdl::steady_ns();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) running = false;
            if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) input = true;
        }
        const int updates = clock.advance(SDL_GetPerformanceCounter());
        const std::int64_t update_at = updates > 0 ? tf::sdl::steady_ns() : 0;
        const bool took_input = updates > 0 && input;
        if (updates > 0) input = false;
        frame += updates;
        const std::int64_t draw_at = tf::sdl::steady_ns();
        int ow = w, oh = h;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        SDL_SetRenderDrawColor(r, 0xf2, 0xef, 0xe8, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < sprites; ++i) {
            const int x = static_cast<int>((i * 97 + frame) % std::max(1, ow - 100));
            const int y = static_cast<int>((i * 61 + frame / 2) % std::max(1, oh - 100));
            const SDL_Rect dst{x, y, 100, 100};
            SDL_RenderCopy(r, tex, nullptr, &dst);
        }
        const std::int64_t swap_at = tf::sdl::steady_ns();
        SDL_RenderPresent(r);
        if (log.on()) log.add({wake, tf::sdl::steady_ns(), updates, true, false, took_input, update_at, draw_at, swap_at});
        const std::uint64_t wait = clock.ticks_to_next(SDL_GetPerformanceCounter());
        if (wait > 0) SDL_Delay(static_cast<Uint32>(std::min<std::uint64_t>((wait * 1000 + clock.frequency() - 1) / clock.frequency(), 100)));
    }
    log.write();
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
