// Where the game's canvas sits in the window: as large as fits, centred,
// with bars on the two sides that are left over, in the canvas's ground.
// Pure arithmetic, so the mapping of pointer positions can be checked
// without a window.
#pragma once

#include "engine/frame.hpp"

namespace tf::common {

struct Letterbox {
    Canvas canvas;              // the game's canvas: its size and ground
    int window_w = 1, window_h = 1;  // window size in the units of mouse events
    int output_w = 1, output_h = 1;  // drawable size in real pixels
    double scale = 1;           // output pixels per canvas unit
    double left = 0, top = 0;   // the canvas's top-left corner in output pixels (whole pixels)
    int width_px = 1, height_px = 1;  // the canvas's size in output pixels

    // Fits the canvas into an output of output_w x output_h pixels shown in a
    // window of window_w x window_h units (the two differ on high-DPI screens).
    static Letterbox fit(const Canvas& canvas, int window_w, int window_h, int output_w, int output_h);

    // Canvas units of a window point. Points in the bars map outside the
    // canvas and are not clamped, so a swipe dragged into a bar keeps its length.
    double canvas_x(double window_x) const;
    double canvas_y(double window_y) const;

    // Output pixels of a canvas position.
    double pixel_x(double x) const { return left + x * scale; }
    double pixel_y(double y) const { return top + y * scale; }
    // The nearest whole output pixel: where text, already rasterised at the
    // output's resolution, is placed unscaled.
    int whole_pixel_x(double x) const;
    int whole_pixel_y(double y) const;

    // Whether any of the output lies outside the canvas.
    bool has_bars() const {
        return left > 0 || top > 0 || width_px < output_w || height_px < output_h;
    }

    bool operator==(const Letterbox&) const = default;
};

}  // namespace tf::common
