// Where a sprite's pixels go, worked out once for every backend that draws,
// so the desktop and the web game put each sprite on the same pixels.
//
// A sprite is rasterised from its SVG at the output's pixel scale, every
// frame the same whole number of pixels wide. An evenly scaled draw (a 3x3
// tile at 1.3, a sliding tile) uses a raster made at its own scale, in steps
// of 1/kScaleSteps, so it is never stretched; the raster's scale then stands
// in for the game's, which stays within half a step.
#pragma once

#include <cstddef>

#include "engine/frame.hpp"
#include "engine/sprites.hpp"
#include "platform/common/letterbox.hpp"

namespace tf::common {

// Scaled rasters come in steps of 1/kScaleSteps of the game's scale, up to 8.
inline constexpr int kScaleSteps = 100;
// Scaled rasters kept at most, and made at most per frame; past that a draw
// stretches the scale-1 raster, so a scale that changes every frame costs no
// more than a few rasters a frame.
inline constexpr std::size_t kScaledRastersKept = 64;
inline constexpr int kScaledRastersPerFrame = 4;

// At least one whole pixel: the size of a raster or a font in output pixels.
int whole_pixels(double v);

// The raster of a sprite at `pixel_scale` output pixels per canvas unit.
struct RasterSize {
    int frame_width = 0;  // pixels per frame: every frame equally wide
    int width = 0;        // all frames side by side
    int height = 0;
};
RasterSize raster_size(const SpriteInfo& info, double pixel_scale);

// Whether the draw shows anything at all.
bool shows(const DrawSprite& d);

// The scale in steps of the raster an evenly scaled draw would use; 0 when
// it draws from the scale-1 raster.
int scaled_raster_steps(const DrawSprite& d);

// Where one draw lands in output pixels.
struct SpritePlacement {
    int src_x = 0, src_w = 0, src_h = 0;  // its frame inside the raster
    // The box it fills, in single precision as the renderers take it.
    float x = 0, y = 0, w = 0, h = 0;
    float centre_x = 0, centre_y = 0;  // the point it turns about, from the box's corner
    double angle = 0;                  // degrees clockwise on screen
    bool flip_x = false, flip_y = false;  // mirrored inside its box
    // Copied pixel for pixel onto whole pixels (neither scaled nor turned),
    // so its edges stay as sharp as they were rasterised.
    bool pixel_copy = false;
};

// `frame_width` x `raster_height`: the frames of the raster drawn from;
// `scaled_raster`: it was made at the draw's own scale.
SpritePlacement place_sprite(const DrawSprite& d, const SpriteInfo& info, int frame_width, int raster_height,
                             bool scaled_raster, const Letterbox& box);

}  // namespace tf::common
