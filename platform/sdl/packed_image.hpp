// A raster kept as runs of equal pixels, row by row. The game's art is flat
// colour with soft edges and much transparency: packed, every image of the
// manifest takes under a tenth of its pixels (the start screen's 2.8 MB
// image about 60 KB), so the renderer keeps every raster packed for the run
// and holds a texture of one only while it is being drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace tf::sdl {

struct PackedImage {
    int width = 0, height = 0;
    std::uint32_t format = 0;  // the SDL pixel format of the pixels, 32 bits each
    // Each row as runs: a word with the top bit set repeats the next word
    // (low 31 bits) times; one without it is followed by that many pixels.
    // A run never crosses the end of a row.
    std::vector<std::uint32_t> words;

    bool empty() const { return width <= 0 || height <= 0; }
    std::size_t bytes() const { return words.size() * sizeof(std::uint32_t); }
};

// The surface's pixels packed; empty unless it has 32 bits a pixel and can be
// read without locking.
PackedImage pack(const SDL_Surface* surface);

// Unpacks `rows` rows starting at word `at` (the start of a row; 0 for the
// first) into `out`, `pitch` pixels apart, each row's columns [from, to)
// (the whole row when `to` is 0); returns the word after them.
std::size_t unpack_rows(const PackedImage& image, std::size_t at, int rows, std::uint32_t* out, std::size_t pitch,
                        int from = 0, int to = 0);

}  // namespace tf::sdl
