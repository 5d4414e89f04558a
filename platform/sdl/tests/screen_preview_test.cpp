// The first frame of the screen a fade leads to, made ahead in a runtime of
// its own: it must draw what the real first frame draws, and leave the real
// game as it was.
#include "platform/sdl/screen_preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/twofold_game.hpp"
#include "game/screens.hpp"
#include "tests/support/fixture.hpp"

namespace tf::sdl {
namespace {

// What a renderer makes for a draw list: a texture for each sprite frame at
// its size, one for each text in its font.
std::vector<std::string> made_for(const std::vector<DrawCommand>& draws) {
    std::vector<std::string> out;
    for (const DrawCommand& c : draws) {
        if (const auto* d = std::get_if<DrawSprite>(&c))
            out.push_back(std::string(d->sprite) + " " + std::to_string(d->frame) + " " + std::to_string(d->xscale) +
                          " " + std::to_string(d->yscale));
        else
            out.push_back(std::get<DrawText>(c).font + " " + std::get<DrawText>(c).text);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct Route {
    const char* name;
    const char* from;
    std::vector<std::pair<double, double>> taps;  // a second apart
    const char* to;
};

// A frame written out whole: its draws name their images by views into the
// runtime's own names, which go with it.
std::string written(const FrameOutput& f) {
    std::string out;
    for (const DrawCommand& c : f.draws) {
        if (const auto* d = std::get_if<DrawSprite>(&c))
            out += std::string(d->sprite) + " " + std::to_string(d->frame) + " " + std::to_string(d->x) + " " +
                   std::to_string(d->y) + " " + std::to_string(d->xscale) + " " + std::to_string(d->yscale) + " " +
                   std::to_string(d->rot) + " " + std::to_string(d->alpha) + "\n";
        else if (const auto* t = std::get_if<DrawText>(&c))
            out += t->font + " " + t->text + " " + std::to_string(t->x) + " " + std::to_string(t->y) + "\n";
    }
    for (const SoundCommand& s : f.sounds) out += s.name + (s.kind == SoundCommand::Kind::Play ? " play\n" : " stop\n");
    return out;
}

struct Played {
    std::vector<std::string> frames;  // every frame, written out, from the first tap on
    std::vector<std::string> first;   // what the new screen's first frame makes
    std::vector<std::string> ahead;   // what the preview made for it
    std::string coming;               // the screen the preview was made for
};

// Plays the route; with `preview`, makes the first frame of the screen to
// come as soon as a fade leads to it.
Played play(const Route& r, bool preview) {
    test::Game g;
    g.open(r.from);
    for (int i = 0; i < 80; ++i) g.sim.step();
    Played p;
    const auto step = [&](const FrameOutput& f) {
        p.frames.push_back(written(f));
        if (g.rt().screen() == r.to && p.first.empty()) p.first = made_for(f.draws);
        if (preview && p.coming.empty()) {
            p.coming = coming_screen(g.rt());
            if (!p.coming.empty()) p.ahead = made_for(first_frame_of(twofold_game(), g.rt(), p.coming));
        }
    };
    for (const auto& [x, y] : r.taps) {
        step(test::tap(g, x, y));
        for (int i = 0; i < 60 && g.rt().screen() != r.to; ++i) step(g.sim.step());
    }
    for (int i = 0; i < 60 && g.rt().screen() != r.to; ++i) step(g.sim.step());
    EXPECT_EQ(g.rt().screen(), r.to);
    for (int i = 0; i < 60; ++i) step(g.sim.step());
    return p;
}

// Every screen a fade leads to, from the menu and back from a board.
TEST(ScreenPreview, DrawsWhatTheScreensFirstFrameDrawsAndChangesNothing) {
    const std::vector<Route> routes = {
        {"menu to the 3x3 board", kMenuScreen, {{320, 400}, {320, 400}}, kBoard3Screen},
        {"menu to the 4x4 board", kMenuScreen, {{320, 400}, {320, 700}}, kBoard4Screen},
        {"menu to challenge level 3", kMenuScreen, {{320, 920}, {170, 780}}, kBoard4Screen},
        {"the 3x3 board home", kBoard3Screen, {{300, 160}}, kMenuScreen},
        {"the 4x4 board home", kBoard4Screen, {{300, 160}}, kMenuScreen},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        const Played previewed = play(r, true);
        ASSERT_EQ(previewed.coming, r.to);
        ASSERT_FALSE(previewed.first.empty());
        EXPECT_EQ(previewed.ahead, previewed.first);
        // The same game played without the preview: frame for frame the same.
        EXPECT_TRUE(previewed.frames == play(r, false).frames) << "the preview changed the game";
    }
}

TEST(ScreenPreview, NoScreenComesWithoutAFade) {
    test::Game g;
    g.open(kMenuScreen);
    for (int i = 0; i < 80; ++i) {
        g.sim.step();
        EXPECT_EQ(coming_screen(g.rt()), "");
    }
}

}  // namespace
}  // namespace tf::sdl
