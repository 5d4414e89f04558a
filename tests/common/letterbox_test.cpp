#include "game/canvas.hpp"
#include "platform/common/letterbox.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tf::common {
namespace {

struct Point {
    double wx, wy;  // window point
    double cx, cy;  // canvas point it must map to
};

struct Case {
    const char* name;
    int window_w, window_h, output_w, output_h;
    double scale, left, top;
    bool bars;  // some output lies outside the canvas
    std::vector<Point> points;
};

TEST(Letterbox, MapsWindowPointsToCanvasUnits) {
    const Case cases[] = {
        {"canvas size", 640, 1136, 640, 1136, 1, 0, 0, false, {{0, 0, 0, 0}, {320, 568, 320, 568}, {640, 1136, 640, 1136}}},
        {"half size", 320, 568, 320, 568, 0.5, 0, 0, false, {{160, 284, 320, 568}, {10, 20, 20, 40}}},
        {"wide window, bars left and right", 1000, 1136, 1000, 1136, 1, 180, 0, true,
         {{180, 0, 0, 0}, {500, 100, 320, 100}, {0, 300, -180, 300}}},
        {"tall window, bars top and bottom", 640, 2000, 640, 2000, 1, 0, 432, true, {{320, 1000, 320, 568}, {0, 432, 0, 0}}},
        {"2x high-DPI", 320, 568, 640, 1136, 1, 0, 0, false, {{160, 284, 320, 568}, {1, 1, 2, 2}}},
        {"2x high-DPI with bars", 500, 568, 1000, 1136, 1, 180, 0, true, {{90, 0, 0, 0}, {250, 284, 320, 568}}},
        {"1.5x high-DPI, fractional scale", 400, 600, 600, 900, 900.0 / 1136, 46, 0, true,
         {{46.0 / 1.5, 0, 0, 0}, {200, 300, 320, 568}}},
        {"one pixel wider: a bar one pixel wide", 641, 1136, 641, 1136, 1, 0, 0, true, {{320, 568, 320, 568}}},
        {"landscape window", 1920, 1080, 1920, 1080, 1080.0 / 1136, 656, 0, true, {{960, 540, 320, 568}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Letterbox b = Letterbox::fit(kCanvas, c.window_w, c.window_h, c.output_w, c.output_h);
        EXPECT_DOUBLE_EQ(b.scale, c.scale);
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.top, c.top);
        EXPECT_EQ(b.has_bars(), c.bars);
        // The canvas fills the output along one axis, to the pixel.
        EXPECT_TRUE(b.width_px == c.output_w || b.height_px == c.output_h);
        for (const Point& p : c.points) {
            SCOPED_TRACE(testing::Message() << "window point " << p.wx << "," << p.wy);
            // Whole-pixel bars shift the canvas by under one output pixel.
            EXPECT_NEAR(b.canvas_x(p.wx), p.cx, 1 / b.scale);
            EXPECT_NEAR(b.canvas_y(p.wy), p.cy, 1 / b.scale);
            // And back: the canvas point lands on the output pixel under the window point.
            EXPECT_NEAR(b.pixel_x(p.cx), p.wx * c.output_w / c.window_w, 1);
        }
    }
}

TEST(Letterbox, ZeroSizedWindowStaysFinite) {
    const Letterbox b = Letterbox::fit(kCanvas, 0, 0, 0, 0);
    EXPECT_GT(b.scale, 0);
    EXPECT_TRUE(std::isfinite(b.canvas_x(0)));
    EXPECT_TRUE(std::isfinite(b.canvas_y(0)));
}

// The canvas is the game's: one of another shape and size is fitted by its
// own numbers, and its ground goes with the fit for the bars.
TEST(Letterbox, FitsTheCanvasTheGameNames) {
    const Canvas square{100, 100, {1, 2, 3}};
    const Letterbox b = Letterbox::fit(square, 400, 200, 400, 200);
    EXPECT_EQ(b.scale, 2);
    EXPECT_EQ(b.width_px, 200);
    EXPECT_EQ(b.height_px, 200);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.canvas_x(300), 100);
    EXPECT_EQ(b.canvas, square);
    const Letterbox empty = Letterbox::fit(Canvas{}, 10, 10, 10, 10);  // no size: still finite
    EXPECT_TRUE(std::isfinite(empty.canvas_x(5)));
}

}  // namespace
}  // namespace tf::common
