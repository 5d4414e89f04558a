#include "game/canvas.hpp"
#include "platform/common/sprite_placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tf::common {
namespace {

TEST(SpritePlacement, OnlyAnEvenScaleWithinRangeGetsARasterOfItsOwn) {
    struct Case {
        double xscale, yscale;
        int steps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1.3, 1.3, 130},  {-1.3, 1.3, 130}, {0.5, -0.5, 50}, {8, 8, 800},  // even, mirrored or not
        {1, 1, 0},        {-1, 1, 0},                                      // the scale-1 raster itself
        {1.3, 1.2, 0},    {8.01, 8.01, 0},  {0.004, 0.004, 0}, {inf, inf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xscale << " x " << c.yscale);
        DrawSprite d;
        d.xscale = c.xscale;
        d.yscale = c.yscale;
        EXPECT_EQ(scaled_raster_steps(d), c.steps);
    }
}

// A 3-frame sprite 40 x 20 canvas units with its origin at (10, 5), drawn at
// half scale into a letterbox that puts the canvas 100 pixels from the left.
struct Fixture {
    SpriteInfo info{3, 40, 20, 10, 5};
    Letterbox box = Letterbox::fit(kCanvas, 520, 568, 520, 568);  // scale 0.5, left 100
    RasterSize raster = raster_size(info, box.scale);
};

TEST(SpritePlacement, FramesWrapBothWaysAndAreWholePixelsWide) {
    Fixture f;
    ASSERT_EQ(f.box.left, 100);
    EXPECT_EQ(f.raster.frame_width, 20);
    EXPECT_EQ(f.raster.width, 60);
    EXPECT_EQ(f.raster.height, 10);
    for (auto [frame, src_x] : {std::pair{0, 0}, {1, 20}, {3, 0}, {-1, 40}, {-4, 40}}) {
        SCOPED_TRACE(frame);
        DrawSprite d;
        d.frame = frame;
        EXPECT_EQ(place_sprite(d, f.info, f.raster.frame_width, f.raster.height, false, f.box).src_x, src_x);
    }
    // A frame a fraction of a pixel wide is still one pixel.
    EXPECT_EQ(raster_size(SpriteInfo{2, 0.1, 0.1, 0, 0}, 1).width, 2);
}

TEST(SpritePlacement, AnUnscaledDrawIsAPixelCopyOnWholePixels) {
    Fixture f;
    DrawSprite d;
    d.x = 101.3;  // 100 + 50.65 - 5 pixels: not a whole pixel
    d.y = 40.6;   // 20.3 - 2.5
    const SpritePlacement p = place_sprite(d, f.info, f.raster.frame_width, f.raster.height, false, f.box);
    EXPECT_TRUE(p.pixel_copy);
    EXPECT_EQ(p.x, 146);
    EXPECT_EQ(p.y, 18);
    EXPECT_EQ(p.w, 20);
    EXPECT_EQ(p.h, 10);
    // Turned, it is no longer a copy and keeps its exact place.
    d.rot = 90;
    const SpritePlacement turned = place_sprite(d, f.info, f.raster.frame_width, f.raster.height, false, f.box);
    EXPECT_FALSE(turned.pixel_copy);
    EXPECT_FLOAT_EQ(turned.x, 145.65f);
    EXPECT_EQ(turned.angle, -90);  // the game turns counter-clockwise
}

TEST(SpritePlacement, AMirroredSpriteKeepsThePointUnderItsOrigin) {
    Fixture f;
    for (auto [xscale, yscale] : {std::pair{-1.0, 1.0}, {1.0, -1.0}, {-2.0, -2.0}, {-2.0, 1.5}}) {
        SCOPED_TRACE(testing::Message() << xscale << " x " << yscale);
        DrawSprite d;
        d.x = 200;
        d.y = 300;
        d.xscale = xscale;
        d.yscale = yscale;
        d.rot = 10;  // not a pixel copy: exact positions
        const SpritePlacement p = place_sprite(d, f.info, f.raster.frame_width, f.raster.height, false, f.box);
        EXPECT_EQ(p.flip_x, xscale < 0);
        EXPECT_EQ(p.flip_y, yscale < 0);
        // The box corner plus the turning point is the origin's pixel.
        EXPECT_NEAR(p.x + p.centre_x, f.box.pixel_x(d.x), 1e-3);
        EXPECT_NEAR(p.y + p.centre_y, f.box.pixel_y(d.y), 1e-3);
        EXPECT_NEAR(p.w, 20 * std::abs(xscale), 1e-3);
        EXPECT_NEAR(p.h, 10 * std::abs(yscale), 1e-3);
        // Flipped inside the box, the origin lies at the far side of it.
        const double origin_x = (xscale < 0 ? 40 - 10 : 10) * 0.5 * std::abs(xscale);
        EXPECT_NEAR(p.centre_x, origin_x, 1e-3);
    }
}

TEST(SpritePlacement, ARasterAtTheDrawsScaleIsNotScaledAgain) {
    Fixture f;
    DrawSprite d;
    d.x = 200;
    d.y = 300;
    d.xscale = d.yscale = 1.3;
    const int steps = scaled_raster_steps(d);
    const RasterSize own = raster_size(f.info, static_cast<double>(steps) / kScaleSteps * f.box.scale);
    const SpritePlacement p = place_sprite(d, f.info, own.frame_width, own.height, true, f.box);
    EXPECT_TRUE(p.pixel_copy);
    EXPECT_EQ(p.w, own.frame_width);
    EXPECT_EQ(p.h, own.height);
    // Without it the scale-1 raster is stretched to the same size.
    const SpritePlacement stretched = place_sprite(d, f.info, f.raster.frame_width, f.raster.height, false, f.box);
    EXPECT_FALSE(stretched.pixel_copy);
    EXPECT_FLOAT_EQ(stretched.w, 26);
    EXPECT_EQ(own.frame_width, 26);
}

}  // namespace
}  // namespace tf::common
