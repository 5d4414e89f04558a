#include "platform/common/sprite_placement.hpp"

#include <algorithm>
#include <cmath>

namespace tf::common {

int whole_pixels(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

RasterSize raster_size(const SpriteInfo& info, double pixel_scale) {
    RasterSize r;
    // Every frame gets the same whole number of pixels, so a frame's edge is
    // a pixel edge and no frame shows a sliver of its neighbour.
    r.frame_width = whole_pixels(info.width * pixel_scale);
    r.width = r.frame_width * std::max(1, info.frames);
    r.height = whole_pixels(info.height * pixel_scale);
    return r;
}

bool shows(const DrawSprite& d) { return d.alpha > 0 && d.xscale != 0 && d.yscale != 0; }

int scaled_raster_steps(const DrawSprite& d) {
    const double scale = std::abs(d.xscale);
    if (scale != std::abs(d.yscale) || scale == 1 || !std::isfinite(scale)) return 0;
    const long steps = std::lround(scale * kScaleSteps);
    return steps > 0 && steps <= 8 * kScaleSteps ? static_cast<int>(steps) : 0;
}

SpritePlacement place_sprite(const DrawSprite& d, const SpriteInfo& info, int frame_width, int raster_height,
                             bool scaled_raster, const Letterbox& box) {
    SpritePlacement p;
    const double scale_x = scaled_raster ? 1 : std::abs(d.xscale), scale_y = scaled_raster ? 1 : std::abs(d.yscale);
    const int n = std::max(1, info.frames);
    const int f = ((d.frame % n) + n) % n;
    p.src_x = f * frame_width;
    p.src_w = frame_width;
    p.src_h = raster_height;

    // A mirrored image is flipped inside its box, so the origin sits at the
    // far side of the box: the point under the origin stays put.
    const double fx = static_cast<double>(frame_width) / info.width, fy = static_cast<double>(raster_height) / info.height;
    const double sx = scale_x * fx, sy = scale_y * fy;
    const double ox = (d.xscale < 0 ? info.width - info.origin_x : info.origin_x) * sx;
    const double oy = (d.yscale < 0 ? info.height - info.origin_y : info.origin_y) * sy;
    p.x = static_cast<float>(box.pixel_x(d.x) - ox);
    p.y = static_cast<float>(box.pixel_y(d.y) - oy);
    p.w = static_cast<float>(info.width * sx);
    p.h = static_cast<float>(info.height * sy);
    p.pixel_copy = scale_x == 1 && scale_y == 1 && d.rot == 0;
    if (p.pixel_copy) {
        p.x = std::round(p.x);
        p.y = std::round(p.y);
        p.w = static_cast<float>(frame_width);
        p.h = static_cast<float>(raster_height);
    }
    p.centre_x = static_cast<float>(ox);
    p.centre_y = static_cast<float>(oy);
    // The game turns counter-clockwise; on screen angles turn clockwise.
    p.angle = -d.rot;
    p.flip_x = d.xscale < 0;
    p.flip_y = d.yscale < 0;
    return p;
}

}  // namespace tf::common
