/* Rasterises SVG files the way the game does (SDL_image's own SVG loader) and
 * saves PNGs: svg2png SCALE IN.svg OUT.png [IN.svg OUT.png ...] */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2) {
        fprintf(stderr, "usage: svg2png SCALE IN.svg OUT.png [IN.svg OUT.png ...]\n");
        return 2;
    }
    double scale = atof(argv[1]);
    int status = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        /* First load at natural size to learn it, then at the scaled size. */
        SDL_RWops* rw = SDL_RWFromFile(argv[i], "rb");
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : NULL;
        if (rw) SDL_RWclose(rw);
        if (!s) { fprintf(stderr, "%s: %s\n", argv[i], IMG_GetError()); status = 1; continue; }
        int w = (int)(s->w * scale + 0.5), h = (int)(s->h * scale + 0.5);
        SDL_FreeSurface(s);
        rw = SDL_RWFromFile(argv[i], "rb");
        s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        if (!s || IMG_SavePNG(s, argv[i + 1]) != 0) { fprintf(stderr, "%s: %s\n", argv[i], IMG_GetError()); status = 1; }
        if (s) SDL_FreeSurface(s);
    }
    return status;
}
