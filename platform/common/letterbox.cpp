/*
 * Computes one uniform scale and a centred offset for the canvas, then uses them in reverse to
 * turn window points into canvas units.
 */
#include "platform/common/letterbox.hpp"

#include <algorithm>
#include <cmath>

namespace tf::common {

Letterbox Letterbox::fit(const Canvas& canvas, int window_w, int window_h, int output_w, int output_h) {
    // A minimised window can report a zero size; keep the arithmetic finite.
    Letterbox b;
    b.canvas = canvas;
    const int canvas_w = std::max(canvas.width, 1), canvas_h = std::max(canvas.height, 1);
    b.window_w = std::max(window_w, 1);
    b.window_h = std::max(window_h, 1);
    b.output_w = std::max(output_w, 1);
    b.output_h = std::max(output_h, 1);
    // The tighter side decides: a 600x800 canvas in 1000x1000 pixels gets min(1.67, 1.25) = 1.25,
    // so it covers 750x1000 with left 125 and top 0.
    b.scale = std::min(static_cast<double>(b.output_w) / canvas_w, static_cast<double>(b.output_h) / canvas_h);
    b.width_px = std::max(1, static_cast<int>(std::lround(canvas_w * b.scale)));
    b.height_px = std::max(1, static_cast<int>(std::lround(canvas_h * b.scale)));
    // Whole-pixel offsets keep the canvas edges and every 1:1 texture sharp.
    b.left = std::floor((b.output_w - b.width_px) / 2.0);
    // An odd leftover puts the extra pixel in the bottom bar: 201 spare rows give top 100.
    b.top = std::floor((b.output_h - b.height_px) / 2.0);
    return b;
}

double Letterbox::canvas_x(double window_x) const {
    // Goes to output pixels first, the unit of `left` and `scale`.
    const double px = window_x * output_w / window_w;
    return (px - left) / scale;
}

double Letterbox::canvas_y(double window_y) const {
    const double py = window_y * output_h / window_h;
    return (py - top) / scale;
}

int Letterbox::whole_pixel_x(double x) const { return static_cast<int>(std::lround(pixel_x(x))); }

int Letterbox::whole_pixel_y(double y) const { return static_cast<int>(std::lround(pixel_y(y))); }

}  // namespace tf::common
