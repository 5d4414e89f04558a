// Where the portrait canvas sits in the window: as large as fits, centred,
// with bars on the two sides that are left over. Pure arithmetic, so the
// mapping of pointer positions can be checked without a window.
#pragma once

#include "engine/frame.hpp"

namespace tf::common {

inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 1136;

// The calm light ground every screen is drawn on (the art's background
// colour; no screen draws a full-screen image of its own), and the bars that
// letterbox it in a window of another shape: the same ground, so a tall phone
// or a wide window shows no frame around the canvas.
inline constexpr Colour kCanvasColour{0xf2, 0xef, 0xe8};
inline constexpr Colour kBarColour = kCanvasColour;

struct Letterbox {
    int window_w = kCanvasWidth, window_h = kCanvasHeight;  // window size in the units of mouse events
    int output_w = kCanvasWidth, output_h = kCanvasHeight;  // drawable size in real pixels
    double scale = 1;           // output pixels per canvas unit
    double left = 0, top = 0;   // the canvas's top-left corner in output pixels (whole pixels)
    int width_px = kCanvasWidth, height_px = kCanvasHeight;  // the canvas's size in output pixels

    // Fits the canvas into an output of output_w x output_h pixels shown in a
    // window of window_w x window_h units (the two differ on high-DPI screens).
    static Letterbox fit(int window_w, int window_h, int output_w, int output_h);

    // Canvas units of a window point. Points in the bars map outside the
    // canvas and are not clamped, so a swipe dragged into a bar keeps its length.
    double canvas_x(double window_x) const;
    double canvas_y(double window_y) const;

    // Output pixels of a canvas position.
    double pixel_x(double x) const { return left + x * scale; }
    double pixel_y(double y) const { return top + y * scale; }

    // Whether any of the output lies outside the canvas.
    bool has_bars() const {
        return left > 0 || top > 0 || width_px < output_w || height_px < output_h;
    }

    bool operator==(const Letterbox&) const = default;
};

}  // namespace tf::common
