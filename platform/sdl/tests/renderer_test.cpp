// The renderer on SDL's software renderer drawing into a surface, so that
// the pixels it makes can be read back: where a sprite lands for its origin,
// mirroring, turning, frame, tint and opacity, that scaled sprites keep sharp
// edges within a bounded cache, that textures are given up and made again
// from the packed rasters to the same pixels, and that text shows.
#include "game/canvas.hpp"
#include "platform/sdl/font_libs.hpp"
#include "platform/sdl/packed_image.hpp"
#include "platform/sdl/renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <vector>

#include <SDL.h>
#include <unistd.h>

namespace tf::sdl {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

struct Probe {
    double x, y;  // canvas point
    Rgb want;
};

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
constexpr Rgb kNone{kCanvas.ground.r, kCanvas.ground.g, kCanvas.ground.b};  // the canvas's own ground
constexpr Rgb kBar{kCanvas.ground.r, kCanvas.ground.g, kCanvas.ground.b};      // the letterbox bars
// Half of red laid over the canvas's ground.
constexpr Rgb kHalfRed{(255 + kNone.r) / 2, kNone.g / 2, kNone.b / 2};

class RendererTest : public testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "twofold-render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        assets.dir = t;
        fs::create_directories(assets.dir / "sprites");
        // Two 100 x 50 frames, origin (25, 25): frame 0 red on its left half
        // and green on its right, frame 1 blue.
        std::ofstream(assets.sprite_file("spr_t"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='50' viewBox='0 0 200 50'>"
               "<rect x='0' y='0' width='50' height='50' fill='#ff0000'/>"
               "<rect x='50' y='0' width='50' height='50' fill='#00ff00'/>"
               "<rect x='100' y='0' width='100' height='50' fill='#0000ff'/></svg>";
        assets.sprites.add("spr_t", SpriteInfo{2, 100, 50, 25, 25});
        assets.fonts["fnt"] = ResolvedFont{match_font("DejaVu Sans"), 40};
        ASSERT_FALSE(assets.fonts["fnt"].file.empty()) << "DejaVu Sans is not installed";
        ASSERT_TRUE(font_libs().ready) << font_libs().error;

        // Half the canvas's size plus 40-pixel bars on both sides.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 400, 568, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        renderer = std::make_unique<Renderer>(sdl, assets);
        box = common::Letterbox::fit(kCanvas, 400, 568, 400, 568);
        renderer->set_layout(box);
    }
    void TearDown() override {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        std::error_code ec;
        fs::remove_all(assets.dir, ec);
    }
    Rgb at(double x, double y) const {
        const int px = static_cast<int>(box.pixel_x(x)), py = static_cast<int>(box.pixel_y(y));
        Uint32 v = static_cast<const Uint32*>(surface->pixels)[py * surface->pitch / 4 + px];
        Uint8 r, g, b;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return {r, g, b};
    }

    Assets assets;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    common::Letterbox box;
};

DrawSprite sprite(double x, double y) {
    DrawSprite d;
    d.sprite = "spr_t";
    d.x = x;
    d.y = y;
    return d;
}

TEST_F(RendererTest, PlacesSpritesByOriginScaleTurnFrameTintAndOpacity) {
    struct Case {
        const char* name;
        DrawSprite d;
        std::vector<Probe> probes;
    };
    std::vector<Case> cases;
    // Spans x 295..395, y 543..593.
    cases.push_back({"plain", sprite(320, 568), {{310, 568, kRed}, {360, 568, kGreen}, {290, 568, kNone}, {320, 600, kNone}}});
    {
        Case c{"mirrored about its origin", sprite(320, 568), {{330, 568, kRed}, {280, 568, kGreen}, {350, 568, kNone}}};
        c.d.xscale = -1;
        cases.push_back(c);
    }
    {
        Case c{"twice as wide", sprite(320, 568), {{300, 568, kRed}, {380, 568, kGreen}, {460, 568, kGreen}, {480, 568, kNone}}};
        c.d.xscale = 2;
        cases.push_back(c);
    }
    {
        // A quarter turn counter-clockwise points the image's right side up.
        Case c{"turned 90 degrees", sprite(320, 568), {{320, 520, kGreen}, {320, 580, kRed}, {360, 568, kNone}}};
        c.d.rot = 90;
        cases.push_back(c);
    }
    for (int frame : {1, 3, -1}) {
        Case c{"frame 1, 3 or -1 (wrapped)", sprite(320, 568), {{300, 568, kBlue}, {380, 568, kBlue}}};
        c.d.frame = frame;
        cases.push_back(c);
    }
    {
        Case c{"tinted grey", sprite(320, 568), {{310, 568, {128, 0, 0}}, {360, 568, {0, 128, 0}}}};
        c.d.colour = Colour{128, 128, 128};
        cases.push_back(c);
    }
    {
        Case c{"half opaque", sprite(320, 568), {{310, 568, kHalfRed}}};
        c.d.alpha = 0.5;
        cases.push_back(c);
    }
    {
        Case c{"opacity above 1 is opaque", sprite(320, 568), {{310, 568, kRed}}};
        c.d.alpha = 3;
        cases.push_back(c);
    }
    {
        Case c{"opacity below 0 draws nothing", sprite(320, 568), {{310, 568, kNone}}};
        c.d.alpha = -0.5;
        cases.push_back(c);
    }
    // Spans canvas x -25..75: the part left of the canvas stays out of the bar.
    cases.push_back({"clipped at the canvas edge", sprite(0, 568), {{10, 568, kRed}, {-10, 568, kBar}}});
    {
        Case c{"unknown sprite", sprite(320, 568), {{310, 568, kNone}}};
        c.d.sprite = "spr_none";
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->present({c.d});
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
            const Rgb got = at(p.x, p.y);
            EXPECT_NEAR(got.r, p.want.r, 4);
            EXPECT_NEAR(got.g, p.want.g, 4);
            EXPECT_NEAR(got.b, p.want.b, 4);
        }
    }
}

// A window of the canvas's shape has no bars: the present clears once with the
// canvas's ground, which must still wipe every pixel of the frame before.
TEST_F(RendererTest, WithoutBarsOneClearWipesTheWholeOutput) {
    SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, 320, 568, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(full, nullptr);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(full);
    ASSERT_NE(soft, nullptr);
    {
        Renderer r(soft, assets);
        const common::Letterbox fit = common::Letterbox::fit(kCanvas, 320, 568, 320, 568);
        ASSERT_FALSE(fit.has_bars());
        r.set_layout(fit);
        auto pixel = [&](int x, int y) {
            Uint8 cr, cg, cb;
            SDL_GetRGB(static_cast<const Uint32*>(full->pixels)[y * full->pitch / 4 + x], full->format, &cr, &cg, &cb);
            return Rgb{cr, cg, cb};
        };
        // Sprites over all four corners, then an empty frame.
        std::vector<DrawCommand> corners;
        for (auto [x, y] : {std::pair{0, 0}, {640, 0}, {0, 1136}, {640, 1136}}) {
            DrawSprite d = sprite(x, y);
            d.frame = 1;
            d.xscale = d.yscale = 3;
            corners.push_back(d);
        }
        r.present(corners);
        ASSERT_EQ(pixel(0, 0).b, 255);
        ASSERT_EQ(pixel(319, 567).b, 255);
        r.present({});
        int left = 0;
        for (int y = 0; y < 568; ++y)
            for (int x = 0; x < 320; ++x) {
                const Rgb c = pixel(x, y);
                left += c.r != kNone.r || c.g != kNone.g || c.b != kNone.b;
            }
        EXPECT_EQ(left, 0);
    }
    SDL_DestroyRenderer(soft);
    SDL_FreeSurface(full);
}

// Sprites rasterised on the prerender thread draw the very pixels of ones
// rasterised inside the frame, and a change of scale never draws a raster
// made at the old one.
TEST_F(RendererTest, PrerenderedSpritesMatchAndFollowTheScale) {
    const DrawSprite d = sprite(320, 568);
    auto pixels = [&] {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return std::vector<Uint32>(p, p + surface->h * surface->pitch / 4);
    };
    renderer->present({d});
    const std::vector<Uint32> in_frame = pixels();
    renderer.reset();

    Renderer pre(sdl, assets);
    pre.set_layout(box);
    pre.prerender();
    ASSERT_TRUE(pre.prerender_idle(10'000));
    EXPECT_EQ(pre.adopt(1e6), 1);
    EXPECT_EQ(pre.sprite_rasters(), 1u);
    pre.present({d});
    EXPECT_TRUE(pixels() == in_frame);

    // Half the scale: the sprite spans canvas x 295..395 at half the pixels.
    const common::Letterbox half = common::Letterbox::fit(kCanvas, 200, 284, 200, 284);
    pre.set_layout(half);
    EXPECT_EQ(pre.sprite_rasters(), 0u);
    ASSERT_TRUE(pre.prerender_idle(10'000));
    EXPECT_EQ(pre.adopt(1e6), 1);
    pre.present({d});
    box = half;
    for (const Probe& p : {Probe{310, 568, kRed}, Probe{385, 568, kGreen}, Probe{420, 568, kNone}}) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
        const Rgb got = at(p.x, p.y);
        EXPECT_NEAR(got.r, p.want.r, 4);
        EXPECT_NEAR(got.g, p.want.g, 4);
        EXPECT_NEAR(got.b, p.want.b, 4);
    }
}

TEST_F(RendererTest, EvenlyScaledSpritesAreRasterisedAtTheirDrawnSize) {
    // A blue line one canvas unit wide, 10 units from the left of a 20 x 20
    // image: half a pixel at scale 1 here, a whole pixel at scale 2. Drawn
    // at scale 2 from a point between pixels, it must fill one pixel column
    // in full blue; a stretched scale-1 raster gives two half-blue columns.
    std::ofstream(assets.sprite_file("spr_line"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' viewBox='0 0 20 20'>"
           "<rect x='10' y='0' width='1' height='20' fill='#0000ff'/></svg>";
    assets.sprites.add("spr_line", SpriteInfo{1, 20, 20, 0, 0});
    // Blue pixel columns under the line: in full, and in part.
    auto columns = [&](double scale) {
        int full = 0, partly = 0;
        for (int px = static_cast<int>(box.pixel_x(50)); px < static_cast<int>(box.pixel_x(150)); ++px) {
            const Rgb c = at(box.canvas_x(px + 0.5), scale > 0 ? 110 : 90);
            if (c.b > 250 && c.r < 5) ++full;
            else if (c.b - c.r > 20) ++partly;
        }
        return std::pair{full, partly};
    };
    auto draw = [&](double scale) {
        DrawSprite d;
        d.sprite = "spr_line";
        d.x = 100.3;
        d.y = 100.3;
        d.xscale = d.yscale = scale;
        renderer->present({d});
    };
    for (double scale : {2.0, -2.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // A scale met for the first time is made on the prerender thread; the
        // frame meanwhile stretches the scale-1 raster, so the line shows.
        draw(scale);
        const auto [full0, partly0] = columns(scale);
        EXPECT_GT(full0 + partly0, 0);
        ASSERT_TRUE(renderer->prerender_idle(10'000));
        renderer->adopt(1e6);
        draw(scale);
        EXPECT_EQ(columns(scale), (std::pair{1, 0}));
    }
    // A scale kept ahead is sharp in the first frame that draws it.
    renderer->keep_scales({{"spr_line", 4.0}});
    renderer->prerender();
    ASSERT_TRUE(renderer->prerender_idle(10'000));
    renderer->adopt(1e6);
    EXPECT_EQ(renderer->kept_rasters(), 1u);
    for (double scale : {4.0, -4.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        draw(scale);
        EXPECT_EQ(columns(scale).second, 0);
        EXPECT_GE(columns(scale).first, 1);
    }
}

TEST_F(RendererTest, ScaledRastersStayWithinTheirBounds) {
    // A scale that changes with every draw: at most a few new rasters a
    // frame, never more than the cache holds, and every draw still shows.
    for (int frame = 0; frame < 60; ++frame) {
        std::vector<DrawCommand> draws;
        for (int k = 0; k < 10; ++k) {
            DrawSprite d = sprite(320, 568);
            d.xscale = d.yscale = 0.5 + 0.01 * (frame * 10 + k);
            draws.push_back(d);
        }
        const std::size_t before = renderer->scaled_rasters();
        renderer->present(draws);
        const Rgb c = at(320, 568);  // the origin, red at every scale
        ASSERT_NEAR(c.r, kRed.r, 4);
        ASSERT_NEAR(c.g, kRed.g, 4);
        ASSERT_TRUE(renderer->prerender_idle(10'000));
        renderer->adopt(1e6);
        ASSERT_LE(renderer->scaled_rasters(), std::min(before + Renderer::kScaledPerFrame, Renderer::kScaledCacheSize));
    }
    EXPECT_EQ(renderer->scaled_rasters(), common::kScaledRastersKept);
}

// A one-colour image is kept as one pixel and covers just the box it would
// have covered in full, at its own size, scaled, mirrored and turned.
TEST_F(RendererTest, AOneColourImageCoversItsWholeBoxFromOnePixel) {
    std::ofstream(assets.sprite_file("spr_flat"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='50' viewBox='0 0 200 50'>"
           "<rect width='200' height='50' fill='#0000ff'/></svg>";
    assets.sprites.add("spr_flat", SpriteInfo{2, 100, 50, 25, 25});
    struct Case {
        double xscale, yscale, rot;
        std::vector<Probe> probes;
    } cases[] = {
        // Origin (25, 25) at (320, 568): the box spans x 295..395, y 543..593.
        {1, 1, 0, {{297, 545, kBlue}, {393, 591, kBlue}, {291, 568, kNone}, {399, 568, kNone}, {320, 597, kNone}}},
        {2, 2, 0, {{272, 520, kBlue}, {468, 616, kBlue}, {266, 568, kNone}, {474, 568, kNone}}},
        {-1, 1, 0, {{247, 568, kBlue}, {343, 568, kBlue}, {241, 568, kNone}, {349, 568, kNone}}},
        // Turned a quarter counter-clockwise about the origin: x 295..345, y 493..593.
        {1, 1, 90, {{320, 497, kBlue}, {342, 590, kBlue}, {320, 489, kNone}, {349, 540, kNone}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.xscale << "," << c.yscale << " turned " << c.rot);
        DrawSprite d;
        d.sprite = "spr_flat";
        d.frame = 1;
        d.x = 320;
        d.y = 568;
        d.xscale = c.xscale;
        d.yscale = c.yscale;
        d.rot = c.rot;
        renderer->present({d});
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
            const Rgb got = at(p.x, p.y);
            EXPECT_NEAR(got.r, p.want.r, 4);
            EXPECT_NEAR(got.g, p.want.g, 4);
            EXPECT_NEAR(got.b, p.want.b, 4);
        }
    }
    // Tinted and translucent, unturned and turned alike: half of a grey-tinted
    // blue over the ground.
    for (double rot : {0.0, 90.0}) {
        SCOPED_TRACE(testing::Message() << "tinted, turned " << rot);
        DrawSprite d;
        d.sprite = "spr_flat";
        d.x = 320;
        d.y = 568;
        d.rot = rot;
        d.colour = Colour{128, 128, 128};
        d.alpha = 0.5;
        renderer->present({d});
        const Rgb got = at(330, 580);
        EXPECT_NEAR(got.r, kNone.r / 2.0, 4);
        EXPECT_NEAR(got.g, kNone.g / 2.0, 4);
        EXPECT_NEAR(got.b, kNone.b / 2.0 + 64, 4);
    }
}

// The warm-up draws each way of drawing once, a way a call, and none of it
// shows: the next present covers it.
TEST_F(RendererTest, TheWarmUpEndsAndLeavesNothingOnScreen) {
    int calls = 0;
    while (renderer->warm_up()) ASSERT_LT(++calls, 100);
    EXPECT_FALSE(renderer->warm_up());
    renderer->present({sprite(320, 568)});
    for (const auto& [x, y] : {std::pair{0.5, 0.5}, std::pair{2.0, 2.0}}) {
        const Rgb got = at(x, y);
        EXPECT_NEAR(got.r, kNone.r, 4);
        EXPECT_NEAR(got.g, kNone.g, 4);
        EXPECT_NEAR(got.b, kNone.b, 4);
    }
}

// Fades lay whole-canvas layers of one colour over the screen, one more a
// frame: a run of translucent layers shows as their sum, an opaque layer
// hides what is under it, and what comes after it still shows.
TEST_F(RendererTest, StackedOneColourLayersShowAsTheirSum) {
    std::ofstream(assets.sprite_file("spr_cover"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='700' height='1320' viewBox='0 0 700 1320'>"
           "<rect width='700' height='1320' fill='#0000ff'/></svg>";
    assets.sprites.add("spr_cover", SpriteInfo{1, 700, 1320, 350, 660});
    auto cover = [](double alpha) {
        DrawSprite d;
        d.sprite = "spr_cover";
        d.x = 320;
        d.y = 568;
        d.alpha = alpha;
        return d;
    };
    // Ten layers at 0.1 let 0.9^10 of the red beneath through.
    std::vector<DrawCommand> draws{sprite(320, 568)};
    for (int i = 0; i < 10; ++i) draws.push_back(cover(0.1));
    renderer->present(draws);  // the first time the layer's raster is made
    renderer->present(draws);
    const double through = std::pow(0.9, 10);
    Rgb got = at(320, 568);
    EXPECT_NEAR(got.r, 255 * through, 6);
    EXPECT_NEAR(got.b, 255 * (1 - through), 6);
    got = at(600, 1000);  // over the canvas's ground
    EXPECT_NEAR(got.r, kNone.r * through, 6);
    EXPECT_NEAR(got.b, kNone.b * through + 255 * (1 - through), 6);
    // An opaque layer hides the red; the sprite drawn after it shows.
    renderer->present({sprite(320, 568), cover(0.5), cover(1), cover(0.5), sprite(320, 800)});
    got = at(320, 568);
    EXPECT_NEAR(got.r, 0, 4);
    EXPECT_NEAR(got.b, 255, 4);
    got = at(320, 800);
    EXPECT_NEAR(got.r, 255, 4);
    EXPECT_NEAR(got.b, 0, 4);
}

// Rasterising an image is its check: after the prerender every sprite of
// the manifest is checked, and exactly the damaged ones are named.
TEST_F(RendererTest, EverySpriteIsCheckedAsItIsRasterised) {
    std::ofstream(assets.sprite_file("spr_blank")) << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
    assets.sprites.add("spr_blank", SpriteInfo{1, 10, 10, 5, 5});
    assets.sprites.add("spr_gone", SpriteInfo{1, 10, 10, 5, 5});
    std::ofstream(assets.sprite_file("spr_wide"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='10'><rect width='30' height='10'/></svg>";
    assets.sprites.add("spr_wide", SpriteInfo{1, 10, 10, 5, 5});
    renderer->present({sprite(320, 568)});  // spr_t, in the frame
    EXPECT_FALSE(renderer->all_checked());
    renderer->prerender();
    ASSERT_TRUE(renderer->prerender_idle(10'000));
    renderer->adopt(1e6);
    EXPECT_TRUE(renderer->all_checked());
    EXPECT_EQ(renderer->sprite_problems(),
              (std::vector<std::string>{"sprites/spr_blank.svg (draws nothing)", "sprites/spr_gone.svg",
                                        "sprites/spr_wide.svg (30x10, the manifest says 10x10)"}));
}

// Packing keeps every pixel: runs of every length up to the row's end, rows
// that end inside a run, a padded pitch, one column, one colour; unpacked a
// few rows at a time, as textures are filled.
TEST(PackedImage, UnpacksToTheVeryPixelsPacked) {
    struct Case {
        const char* name;
        int w, h;
        Uint32 (*pixel)(int x, int y);
    } cases[] = {
        {"runs of 1 to 5 crossing rows", 23, 7, [](int x, int y) { return Uint32((x + 23 * y) / (1 + (x + y) % 5)); }},
        {"every pixel different", 9, 5, [](int x, int y) { return Uint32(0x01020304u * (x + 9 * y + 1)); }},
        {"one colour", 31, 4, [](int, int) { return Uint32(0x80ff0000u); }},
        {"one column", 1, 9, [](int, int y) { return Uint32(y / 3); }},
        {"pairs at the row's end", 6, 3, [](int x, int) { return Uint32(x < 4 ? 7 : 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface's rows are padded: 3 pixels more than the image holds.
        std::vector<Uint32> px(static_cast<std::size_t>((c.w + 3) * c.h), 0xdeadbeefu);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) px[static_cast<std::size_t>(y * (c.w + 3) + x)] = c.pixel(x, y);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), c.w, c.h, 32, (c.w + 3) * 4, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        const PackedImage p = pack(s);
        SDL_FreeSurface(s);
        ASSERT_EQ(p.width, c.w);
        ASSERT_EQ(p.height, c.h);
        EXPECT_EQ(p.format, SDL_PIXELFORMAT_ARGB8888);
        std::vector<Uint32> out(static_cast<std::size_t>(c.w * c.h), 0);
        std::size_t at = 0;
        for (int y = 0; y < c.h; y += 2) at = unpack_rows(p, at, std::min(2, c.h - y), out.data() + y * c.w, c.w);
        EXPECT_EQ(at, p.words.size());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y * c.w + x)], c.pixel(x, y)) << x << "," << y;
        // Columns [1, w - 1) alone, as one frame's texture takes them.
        if (c.w < 3) continue;
        const int cols = c.w - 2;
        std::vector<Uint32> part(static_cast<std::size_t>(cols * c.h), 0);
        EXPECT_EQ(unpack_rows(p, 0, c.h, part.data(), cols, 1, c.w - 1), p.words.size());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < cols; ++x) ASSERT_EQ(part[static_cast<std::size_t>(y * cols + x)], c.pixel(x + 1, y)) << x << "," << y;
    }
}

// A texture no present draws is given up: at once when the undrawn ones
// would hold more than the renderer keeps idle, else after a while; drawn
// again, it is made from the packed raster to the very pixels it had.
TEST_F(RendererTest, UndrawnTexturesAreDroppedAndMadeAgainToTheSamePixels) {
    // 1200 x 1200 canvas units: 600 x 600 pixels here, more than is kept idle.
    std::ofstream(assets.sprite_file("spr_big"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='1200' viewBox='0 0 1200 1200'>"
           "<circle cx='600' cy='600' r='590' fill='#00ff00' fill-opacity='0.6'/></svg>";
    assets.sprites.add("spr_big", SpriteInfo{1, 1200, 1200, 600, 600});
    ASSERT_GT(std::pow(1200 * box.scale, 2) * 4, Renderer::kIdleBytes);
    DrawSprite big;
    big.sprite = "spr_big";
    big.x = 320;
    big.y = 568;
    big.rot = 30;  // drawn turned, so sampled linear
    auto pixels = [&] {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return std::vector<Uint32>(p, p + surface->h * surface->pitch / 4);
    };
    DrawSprite second = sprite(320, 800);
    second.frame = 1;
    const std::vector<DrawCommand> drawn{big, sprite(320, 568), second};
    renderer->present(drawn);
    const std::vector<Uint32> first = pixels();
    EXPECT_EQ(renderer->sprite_textures(), 3u);  // a texture for each frame drawn

    // The big one goes with the first present that does not draw it; the
    // small ones stay for kIdlePresents presents.
    renderer->present({sprite(100, 100)});
    EXPECT_EQ(renderer->sprite_textures(), 2u);
    for (std::uint64_t i = 0; i < Renderer::kIdlePresents; ++i) renderer->present({});
    EXPECT_EQ(renderer->sprite_textures(), 0u);

    renderer->present(drawn);
    EXPECT_EQ(renderer->sprite_textures(), 3u);
    EXPECT_TRUE(pixels() == first);
}

// A screen's textures made ahead, one draw's a turn: kept, undrawn, however
// long the fade before it lasts and whatever it holds, so that the screen's
// first present makes none and shows the very pixels it would have made.
TEST_F(RendererTest, WhatIsMadeAheadIsKeptUntilReleasedAndDrawsTheSame) {
    std::ofstream(assets.sprite_file("spr_big"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='1200' viewBox='0 0 1200 1200'>"
           "<circle cx='600' cy='600' r='590' fill='#00ff00' fill-opacity='0.6'/></svg>";
    assets.sprites.add("spr_big", SpriteInfo{1, 1200, 1200, 600, 600});
    DrawSprite big;
    big.sprite = "spr_big";
    big.x = 320;
    big.y = 568;
    big.xscale = big.yscale = 0.9;  // scaled, so sampled linear
    DrawText label;
    label.text = "HH";
    label.font = "fnt";
    label.x = 100;
    label.y = 100;
    const std::vector<DrawCommand> coming{big, sprite(320, 300), label};
    auto pixels = [&] {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return std::vector<Uint32>(p, p + surface->h * surface->pitch / 4);
    };
    renderer->present(coming);
    const std::vector<Uint32> made_in_the_frame = pixels();
    for (std::uint64_t i = 0; i < Renderer::kIdlePresents; ++i) renderer->present({});
    ASSERT_EQ(renderer->sprite_textures(), 0u);

    renderer->prepare(coming);
    EXPECT_TRUE(renderer->prepare_some(0));  // no time: one draw's a call
    EXPECT_EQ(renderer->sprite_textures(), 1u);
    while (renderer->prepare_some(0)) {
    }
    EXPECT_EQ(renderer->sprite_textures(), 2u);
    // The big one is more than undrawn textures may hold, yet stays.
    DrawSprite other = sprite(100, 900);
    other.frame = 1;
    for (std::uint64_t i = 0; i < Renderer::kIdlePresents + 10; ++i) renderer->present({other});
    EXPECT_EQ(renderer->sprite_textures(), 3u);
    renderer->present(coming);
    EXPECT_EQ(renderer->sprite_textures(), 3u);
    EXPECT_TRUE(pixels() == made_in_the_frame);

    renderer->release_prepared();
    renderer->present({other});
    EXPECT_EQ(renderer->sprite_textures(), 2u);  // the big one goes as any undrawn one does
}

TEST_F(RendererTest, TextShowsInItsColourBelowAndRightOfItsCorner) {
    DrawText t;
    t.text = "HH";
    t.font = "fnt";
    t.x = 100;
    t.y = 100;
    t.colour = {255, 0, 0};
    renderer->present({t});
    int lit = 0, wrong = 0;
    for (int y = 60; y < 180; ++y) {
        for (int x = 60; x < 240; ++x) {
            // Red text over the light ground: red stays, green and blue drop.
            const Rgb c = at(x, y);
            if (c.r - c.g > 60 && c.r - c.b > 60) {
                ++lit;
                if (x < 100 || y < 100) ++wrong;
            }
        }
    }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tf::sdl
