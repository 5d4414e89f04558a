/*
 * Checks what a board cell draws, by reading the draw commands of a frame. Each test opens an
 * empty board, sets fields of one cell, steps the game once and picks that cell's commands out
 * with cell_draws. Because drawing comes with a step, fields must be set before it, and values the
 * step writes back to the cell are checked after it. Tests typed on the board run for both the 4x4
 * and the 3x3 one; frost, markings and blocked cells are tested on the 4x4 board.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/colours.hpp"
#include "tests/support/boards.hpp"

namespace tf {
namespace {

// The commands one cell drew: its face (spr_bg3 at its centre) and what follows
// up to the next face.
struct CellDraws {
    DrawSprite face;
    // Empty when no text follows the face, as for a blocked cell.
    std::optional<DrawText> label;
    std::vector<DrawSprite> overlays;
};

// Relies on a cell's commands standing together in the order face, label, overlays. The first loop
// finds the face by sprite and exact position, so x and y must be the cell's own; the second
// gathers commands until one belongs to something else.
CellDraws cell_draws(const FrameOutput& f, double x, double y) {
    CellDraws out;
    std::size_t i = 0;
    for (; i < f.draws.size(); ++i) {
        const auto* s = std::get_if<DrawSprite>(&f.draws[i]);
        if (s && s->sprite == "spr_bg3" && s->x == x && s->y == y) break;
    }
    EXPECT_LT(i, f.draws.size()) << "no face at " << x << ", " << y;
    // EXPECT_LT reports a missing face but does not return, so this keeps the code below from
    // reading past the end.
    if (i == f.draws.size()) return out;
    out.face = std::get<DrawSprite>(f.draws[i]);
    for (++i; i < f.draws.size(); ++i) {
        if (const auto* t = std::get_if<DrawText>(&f.draws[i])) {
            // A second text, or a text after an overlay, cannot be this cell's label and ends the
            // search.
            if (out.label || !out.overlays.empty()) break;
            out.label = *t;
            continue;
        }
        const auto& s = std::get<DrawSprite>(f.draws[i]);
        // The next face, or a sprite at another place, ends the cell's commands.
        if (s.sprite == "spr_bg3" || s.x != x || s.y != y) break;
        out.overlays.push_back(s);
    }
    return out;
}

template <class B>
class CellDraw : public ::testing::Test {};
using Boards = ::testing::Types<test::Board4, test::Board3>;
TYPED_TEST_SUITE(CellDraw, Boards);

TYPED_TEST(CellDraw, LabelBandsAndTheCapAtOneHundredThousand) {
    using B = TypeParam;
    // dx and dy are the label's offset from the cell's centre. The bands do not follow the number
    // of digits alone: 16 and 20 differ in offset, 128 and 200 in font, and 8192 goes back to the
    // -38 of 1024 after the -41 of 7999.
    struct Case {
        double v;
        const char* font;
        double dx, dy;
        const char* text;
    } cases[] = {
        {2, "fnt_1", -16, -30, "2"},           {8, "fnt_1", -16, -30, "8"},
        {10, "fnt_1", -31, -30, "10"},         {16, "fnt_1", -31, -30, "16"},
        {20, "fnt_1", -38, -30, "20"},         {64, "fnt_1", -38, -30, "64"},
        {100, "fnt_4", -42, -25, "100"},       {128, "fnt_4", -42, -25, "128"},
        {200, "fnt_5", -42, -22, "200"},       {256, "fnt_5", -42, -22, "256"},
        {500, "fnt_5", -37, -22, "500"},       {512, "fnt_5", -37, -22, "512"},
        {1000, "fnt_2", -38, -16, "1000"},     {1024, "fnt_2", -38, -16, "1024"},
        {2000, "fnt_2", -41, -16, "2000"},     {4096, "fnt_2", -41, -16, "4096"},
        {7999, "fnt_2", -41, -16, "7999"},     {8192, "fnt_2", -38, -16, "8192"},
        {10000, "fnt_3", -42, -12, "10000"},   {65536, "fnt_3", -42, -12, "65536"},
        {99999, "fnt_3", -42, -12, "99999"},   {100000, "fnt_2", -42, -15, "most"},
        {262144, "fnt_2", -42, -15, "most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        test::Game g;
        auto& ctl = test::open_empty<B>(g);
        test::put(ctl, 4, c.v);
        const FrameOutput& f = g.sim.step();
        const auto& cell = *ctl.cells[4];
        CellDraws d = cell_draws(f, cell.x, cell.y);
        ASSERT_TRUE(d.label.has_value());
        EXPECT_EQ(d.label->font, c.font);
        EXPECT_EQ(d.label->x, cell.x + c.dx);
        EXPECT_EQ(d.label->y, cell.y + c.dy);
        EXPECT_EQ(d.label->text, c.text);
        EXPECT_EQ(d.label->colour, kWhite);
        EXPECT_EQ(d.label->alpha, 1);
        // The cap changes the stored value, not just the label: 262144 is 100000 after the step,
        // while 99999 stays as it is.
        EXPECT_EQ(cell.value, c.v >= 100000 ? 100000 : c.v);
    }
}

TYPED_TEST(CellDraw, FaceFrameFollowsTheValueFromTheNextFrame) {
    using B = TypeParam;
    // The smaller board shows the same sprite 1.3 times as large.
    const double scale = B::kSide == 4 ? 1 : 1.3;
    struct Case {
        double v;
        // For a power of two up to 65536 the frame is its exponent less one: 128 is 2^7 and gives
        // 6. 40000 and 200000, both above 32768, give the last frame, 15, though they are no
        // powers of two; smaller values that match no face, such as 24, leave the frame alone.
        double frame;  // after the drawing; -1: unchanged
    } cases[] = {{2, 0},      {4, 1},     {8, 2},      {128, 6},  {2048, 10}, {32768, 14},
                 {65536, 15}, {40000, 15}, {200000, 15}, {3, -1},   {1, -1},    {0, -1}, {24, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        test::Game g;
        auto& ctl = test::open_empty<B>(g);
        auto& cell = *ctl.cells[0];
        // None of the cases leads to frame 7, so a frame left unchanged cannot be mistaken for a
        // newly derived one.
        cell.index = 7;  // what the cell showed before
        cell.occupied = 1;
        cell.value = c.v;
        CellDraws d = cell_draws(g.sim.step(), cell.x, cell.y);
        EXPECT_EQ(d.face.frame, 7);  // the face still shows the frame derived last frame
        EXPECT_EQ(d.face.xscale, scale);
        EXPECT_EQ(d.face.yscale, scale);
        EXPECT_EQ(d.face.colour, kWhite);
        EXPECT_EQ(d.face.alpha, 1);
        const double want = c.frame < 0 ? 7 : c.frame;
        EXPECT_EQ(cell.index, want);
        // A second step is needed to see the new frame, since the first drew the face before
        // deriving it.
        d = cell_draws(g.sim.step(), cell.x, cell.y);
        EXPECT_EQ(d.face.frame, want);
        EXPECT_TRUE(d.overlays.empty());
    }
}

// An empty cell still issues its face and label, with alpha 0, so code that goes through the
// commands of a frame meets those of unoccupied cells too.
TYPED_TEST(CellDraw, AnUnoccupiedCellDrawsAtZeroOpacity) {
    using B = TypeParam;
    test::Game g;
    auto& ctl = test::open_empty<B>(g);
    auto& cell = *ctl.cells[2];
    cell.value = 16;
    CellDraws d = cell_draws(g.sim.step(), cell.x, cell.y);
    EXPECT_EQ(d.face.alpha, 0);
    ASSERT_TRUE(d.label.has_value());
    EXPECT_EQ(d.label->alpha, 0);
}

TEST(Board4CellDraw, FrostMarkingsAndBlockedCells) {
    struct Case {
        // These go into the cell's occupied, wall and marking, in that order. Wall 2 adds the ice
        // and a marking from 1 to 4 adds its own sprite, ice first when both are set. The rows
        // with x2 at 0 show that overlays keep their opacity on an unoccupied cell.
        double x2, black, tp;
        std::vector<std::pair<const char*, double>> overlays;  // sprite, alpha
        bool label;
    } cases[] = {
        {1, 2, 0, {{"spr_game_ice", 0.6}}, true},
        {0, 2, 0, {{"spr_game_ice", 0.6}}, true},
        {1, 0, 1, {{"spr_bg25", 0.9}}, true},
        {0, 0, 2, {{"spr_bg26", 0.9}}, true},
        {1, 0, 3, {{"spr_game_wind1", 0.9}}, true},
        {1, 0, 4, {{"spr_game_same1", 0.9}}, true},
        {1, 2, 4, {{"spr_game_ice", 0.6}, {"spr_game_same1", 0.9}}, true},
        {1, 1, 3, {}, false},  // blocked: no label, no overlay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x2 " + std::to_string(c.x2) + " black " + std::to_string(c.black) + " tp " +
                     std::to_string(c.tp));
        test::Game g;
        auto& ctl = test::open_empty<test::Board4>(g);
        square& cell = *ctl.cells[9];
        cell.occupied = c.x2;
        cell.value = 8;
        cell.wall = c.black;
        cell.marking = c.tp;
        CellDraws d = cell_draws(g.sim.step(), cell.x, cell.y);
        EXPECT_EQ(d.label.has_value(), c.label);
        // Must be an ASSERT: the loop below indexes both lists by the expected count.
        ASSERT_EQ(d.overlays.size(), c.overlays.size());
        for (std::size_t i = 0; i < c.overlays.size(); ++i) {
            EXPECT_EQ(d.overlays[i].sprite, c.overlays[i].first);
            EXPECT_EQ(d.overlays[i].alpha, c.overlays[i].second);
            EXPECT_EQ(d.overlays[i].frame, 0);
            EXPECT_EQ(d.overlays[i].colour, kWhite);
        }
        // A blocked cell is a black face at frame 0 and full opacity. Its value of 8 does not
        // survive the step: it is replaced by -2.
        if (c.black == 1) {
            EXPECT_EQ(d.face.colour, kBlack);
            EXPECT_EQ(d.face.frame, 0);
            EXPECT_EQ(d.face.alpha, 1);
            EXPECT_EQ(cell.value, -2);
        }
    }
}

}  // namespace
}  // namespace tf
