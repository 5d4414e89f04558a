// The challenge controller's drawing: the level banner against the score
// panel's best-score line, and the five effect animations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board4/control.hpp"
#include "challenge/play.hpp"
#include "game/colours.hpp"
#include "game/globals.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {
namespace {

struct Opened {
    control* board;
    control_play* play;
};

// A board of the level with no effect due and no renewal in reach.
Opened open_quiet(Game& g, int level) {
    g.dir.write("type.ini", "[type]\ntype=2\nplay=" + std::to_string(level) + "\n");
    g.open(kBoard4Screen);
    control_play* p = g.rt().first<control_play>();
    EXPECT_NE(p, nullptr);
    p->period = 1000;
    p->effect_due = 0;
    return {g.rt().first<control>(), p};
}

std::vector<DrawSprite> sprites_named(const FrameOutput& f, std::string_view name) {
    std::vector<DrawSprite> out;
    for (const auto& d : f.draws)
        if (const auto* s = std::get_if<DrawSprite>(&d); s && s->sprite == name) out.push_back(*s);
    return out;
}

double cell_x(int i) { return 105 + 135 * (i % 4); }
double cell_y(int i) { return 525 + 135 * (i / 4); }

// Every code from its first to its last frame: frame index (halves up),
// opacity, targets, and the end that clears the code.
TEST(ChallengeDrawing, EachAnimationPlaysItsFramesAndEnds) {
    struct Case {
        double code;
        const char* image;
        double divisor, alpha0, fade;
        int frames_drawn;
        int last_index;
        double last_alpha;
    } cases[] = {
        {1, "spr_game_tp", 6, 0.5, 0, 30, 5, 0.5},
        {2, "spr_game_ice1", 10, 0.9, 0.01, 60, 6, 0.3},
        {3, "spr_game_fire", 7, 0.7, 0.01, 29, 4, 0.41},
        {4, "spr_game_wind", 7, 0.7, 0.01, 35, 5, 0.35},
        {5, "spr_game_same", 6, 0.7, 0.01, 35, 6, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        Game g;
        auto [board, p] = open_quiet(g, 1);
        // Targets: cells 5 and 9 hold tiles, 6 is empty.
        for (square* cell : board->cells) cell->occupied = 0;
        board->cells[5]->occupied = 1;
        board->cells[9]->occupied = 1;
        p->slot1 = 5;
        p->slot2 = 6;
        p->slot3 = 9;
        p->frozen1 = 5;
        p->frozen2 = 6;
        p->wind_cell1 = 9;
        p->wind_cell2 = 6;
        p->wind_cell3 = 5;
        p->animation = c.code;
        p->timer = 0;
        // Where each code draws: portals and ice on their cells occupied or
        // not; fire, wind and same only where a tile stands.
        std::vector<std::pair<double, double>> where;
        if (c.code == 1 || c.code == 2) where = {{cell_x(5), cell_y(5)}, {cell_x(6), cell_y(6)}};
        if (c.code == 3) where = {{cell_x(5), cell_y(5)}, {cell_x(9), cell_y(9)}};
        if (c.code >= 4) where = {{cell_x(9), cell_y(9)}, {cell_x(5), cell_y(5)}};
        int drawn = 0;
        for (int t = 1; t <= c.frames_drawn + 3; ++t) {
            SCOPED_TRACE(t);
            const auto got = sprites_named(g.sim.step(), c.image);
            if (t > c.frames_drawn) {
                EXPECT_TRUE(got.empty());
                continue;
            }
            ++drawn;
            ASSERT_EQ(got.size(), where.size());
            const double index = std::floor(t / c.divisor + 0.5);
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].x, where[k].first);
                EXPECT_EQ(got[k].y, where[k].second);
                EXPECT_EQ(got[k].frame, index);
                EXPECT_NEAR(got[k].alpha, c.alpha0 - c.fade * t, 1e-12);
                EXPECT_EQ(got[k].xscale, 1);
                EXPECT_EQ(got[k].rot, 0);
                EXPECT_EQ(got[k].colour, kWhite);
            }
            if (t == 1) {
                EXPECT_EQ(got[0].frame, 0);
            }
            if (t == c.frames_drawn) {
                EXPECT_EQ(got[0].frame, c.last_index);
                EXPECT_NEAR(got[0].alpha, c.last_alpha, 1e-12);
            }
        }
        EXPECT_EQ(drawn, c.frames_drawn);
        EXPECT_EQ(p->animation, 0);
        EXPECT_EQ(p->timer, 0);
        EXPECT_EQ(p->frozen1, c.code == 2 ? kNoCell : 5);
        EXPECT_EQ(p->frozen2, c.code == 2 ? kNoCell : 6);
    }
}

// Halves go up: timer 3 of a divisor 6 shows frame 1; an index beyond the
// image's last frame shows the last one.
TEST(ChallengeDrawing, FrameIndexRoundsHalvesUpAndHoldsTheLastFrame) {
    struct Case {
        double timer, divisor;
        int frames;
        double frame;
    } cases[] = {
        {1, 6, 6, 0},  {2, 6, 6, 0},   {3, 6, 6, 1},   {9, 6, 6, 2},  {15, 6, 6, 3},  {30, 6, 6, 5},
        {35, 6, 7, 6}, {35, 6, 6, 5},  {1, 10, 7, 0},  {5, 10, 7, 1}, {60, 10, 7, 6}, {200, 7, 5, 4},
        {29, 7, 5, 4}, {35, 7, 6, 5},  {3, 6, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timer << " / " << c.divisor << " of " << c.frames);
        EXPECT_EQ(animation_frame(c.timer, c.divisor, c.frames), c.frame);
    }
}

// The targets are read on every frame: portals that move are followed, a
// target that empties stops showing, and a cell named twice is drawn once.
TEST(ChallengeDrawing, TargetsFollowTheFieldsOnEveryFrame) {
    Game g;
    auto [board, p] = open_quiet(g, 4);
    for (square* cell : board->cells) cell->occupied = 0;
    p->animation = 1;
    p->slot1 = 0;
    p->slot2 = 15;
    g.sim.step();
    p->slot1 = 3;  // a renewal moved the portals
    auto got = sprites_named(g.sim.step(), "spr_game_tp");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].x, cell_x(3));
    EXPECT_EQ(got[1].y, cell_y(15));

    p->animation = 4;
    p->timer = 0;
    board->cells[7]->occupied = 1;
    p->wind_cell1 = 7;
    p->wind_cell2 = 7;
    p->wind_cell3 = kNoCell;
    EXPECT_EQ(sprites_named(g.sim.step(), "spr_game_wind").size(), 1u);
    board->cells[7]->occupied = 0;
    EXPECT_TRUE(sprites_named(g.sim.step(), "spr_game_wind").empty());
    EXPECT_EQ(p->animation, 4);  // the animation runs on with nothing to show
    EXPECT_EQ(p->timer, 2);
}

// A new effect during a running animation restarts it; the ice freeze sets
// its code and lets the timer run on.
TEST(ChallengeDrawing, ANewEffectRestartsTheAnimationButTheFreezeDoesNot) {
    {
        Game g;
        auto [board, p] = open_quiet(g, 3);
        p->animation = 3;
        p->timer = 0;
        g.sim.run(10);
        EXPECT_EQ(p->timer, 10);
        p->effect_due = 1;
        g.sim.step();
        EXPECT_EQ(p->animation, 3);
        EXPECT_EQ(p->timer, 1);  // raised at 0 in the update, first frame drawn at 1
    }
    {
        Game g;
        auto [board, p] = open_quiet(g, 1);
        p->animation = 2;
        p->timer = 0;
        g.sim.run(20);
        EXPECT_EQ(p->timer, 20);
        p->moves = p->period;  // a renewal is due
        g.sim.step();
        EXPECT_EQ(p->animation, 2);
        EXPECT_EQ(p->timer, 21);
        EXPECT_EQ(p->moves, 0);
    }
}

// Banner: teal at 0.4, frame 0 at the height of the "High:" line until the
// first points, then frame 1 below it with the line shown.
TEST(ChallengeDrawing, BannerTakesTheBestLinesPlaceUntilTheFirstPoints) {
    const char* images[] = {"spr_game_play", "spr_game_play1", "spr_game_play2", "spr_game_play3",
                            "spr_game_play4"};
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        Game g;
        open_quiet(g, level);
        for (double score : {0.0, 4.0}) {
            globals(g.rt()).score = score;
            const FrameOutput& f = g.sim.step();
            int banners = 0;
            for (const char* image : images) banners += static_cast<int>(sprites_named(f, image).size());
            EXPECT_EQ(banners, 1);
            const auto got = sprites_named(f, images[level - 1]);
            ASSERT_EQ(got.size(), 1u);
            const DrawSprite want{images[level - 1], score > 0 ? 1 : 0, 320, score > 0 ? 350.0 : 330.0,
                                  1, 1, 0, kTeal, 0.4};
            EXPECT_EQ(got[0], want);
            bool high = false;
            for (const auto& d : f.draws)
                if (const auto* t = std::get_if<DrawText>(&d)) high = high || (t->text == "High:" && t->y == 330);
            EXPECT_EQ(high, score > 0);
        }
    }
}

}  // namespace
}  // namespace tf::test
