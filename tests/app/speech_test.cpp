// The words a screen reader hears of a board: each move told from the game's
// own state after it (merges with their values and places, the new tiles and
// where, the score; "Nothing moved"), the game-over panel, a level's board,
// and the board read row by row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/speech.hpp"
#include "board4/cell.hpp"
#include "tests/support/boards.hpp"

namespace tf::test {
namespace {

std::string place(int i, int side) {
    return "row " + std::to_string(i / side + 1) + ", column " + std::to_string(i % side + 1);
}

// A board run with a speaker listening after every update.
template <class B>
struct Listened {
    Game g;
    std::unique_ptr<Speech> speaker = twofold_speech();
    std::vector<std::string> said;

    void step() {
        g.sim.step();
        if (std::string s = speaker->after_update(g.rt()); !s.empty()) said.push_back(s);
    }
    void open(const std::vector<double>& values) {
        g.open(B::kScreen);
        step();
        set_board<B>(g, values);
        said.clear();
    }
    // A swipe (1 right, 2 left, 3 up, 4 down), then updates until the move is over.
    void swipe(int direction, int updates = 40) {
        const double x = B::kCentreX, y = B::kCentreY;
        g.sim.press(x, y);
        step();
        g.sim.release(x + (direction == 1 ? 200 : direction == 2 ? -200 : 0),
                      y + (direction == 4 ? 200 : direction == 3 ? -200 : 0));
        for (int i = 0; i < updates; ++i) step();
    }
    // The one occupied cell that is not among `known`, -1 for none.
    int new_tile(const std::vector<int>& known) {
        int found = -1;
        for (int i = 0; i < B::kCells; ++i) {
            bool k = false;
            for (int j : known) k = k || j == i;
            if (board<B>(g).cells[i]->occupied == 1 && !k) {
                EXPECT_EQ(found, -1) << "two new tiles";
                found = i;
            }
        }
        return found;
    }
    std::string value(int i) { return value_text(board<B>(g).cells[i]->value); }
};

template <class B>
class Speech : public ::testing::Test {};
using Boards = ::testing::Types<Board4, Board3>;
TYPED_TEST_SUITE(Speech, Boards);

TYPED_TEST(Speech, OpeningTheBoardNamesItAndTheScore) {
    Listened<TypeParam> l;
    l.g.open(TypeParam::kScreen);
    l.step();
    l.step();
    const std::string name = TypeParam::kSide == 4 ? "4 by 4 board" : "3 by 3 board";
    EXPECT_EQ(l.said, (std::vector<std::string>{name + ". Score 0."}));
}

// One move each, said once when it is over; where the spawner put the new
// tile is read back from the board.
TYPED_TEST(Speech, EachMoveIsToldOnceItIsOver) {
    using B = TypeParam;
    const int n = B::kCells;
    std::vector<double> merge(n, 0), slide(n, 0), still(n, 0), two_merges(n, 0);
    merge[0] = merge[1] = 2;                      // left: 2 and 2 into 4 at the first cell
    slide[1] = 8;                                 // left: slides, no merge
    still[0] = 2, still[1] = 4;                   // left: nothing moves
    two_merges[0] = two_merges[1] = 4;            // right: the 4s meet at the row's end,
    two_merges[B::kSide] = two_merges[B::kSide + 1] = 2;  // the 2s at the next row's end
    const int end = B::kSide - 1, next_end = 2 * B::kSide - 1;
    struct Case {
        const char* what;
        std::vector<double> board;
        int direction;
        std::string merges;     // "" none
        std::vector<int> held;  // cells holding a tile after the slides
        double score;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"a merge", merge, 2, " 2 and 2 merged into 4 at row 1, column 1.", {0}, 4, true},
        {"a slide", slide, 2, "", {0}, 0, true},
        {"nothing moved", still, 2, "", {}, 0, false},
        {"two merges", two_merges, 1,
         " 4 and 4 merged into 8 at " + place(end, B::kSide) + ". 2 and 2 merged into 4 at " +
             place(next_end, B::kSide) + ".",
         {end, next_end}, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listened<B> l;
        l.open(c.board);
        l.swipe(c.direction);
        ASSERT_EQ(l.said.size(), 1u);
        if (!c.moves) {
            EXPECT_EQ(l.said[0], "Nothing moved. Score 0.");
            continue;
        }
        const int fresh = l.new_tile(c.held);
        ASSERT_GE(fresh, 0);
        const std::string dir = c.direction == 1 ? "right" : "left";
        EXPECT_EQ(l.said[0], "Moved " + dir + "." + c.merges + " New " + l.value(fresh) + " at " +
                                 place(fresh, B::kSide) + ". Score " + value_text(c.score) + ".");
    }
}

// The move that ends the board is told, then the game-over panel once.
TYPED_TEST(Speech, TheGameOverPanelIsAnnouncedOnce) {
    using B = TypeParam;
    Listened<B> l;
    l.open(B::full());
    l.swipe(1, 120);
    ASSERT_TRUE(l.g.rt().template exists<game4_ui>());
    ASSERT_EQ(l.said.size(), 2u);
    EXPECT_EQ(l.said[0].rfind("Moved right. 8 and 8 merged into 16 at row 1, column 2. New ", 0), 0u) << l.said[0];
    EXPECT_EQ(l.said[1], "Game over. Score 16.");
}

TYPED_TEST(Speech, TheBoardIsReadRowByRow) {
    using B = TypeParam;
    Listened<B> l;
    std::vector<double> v(B::kCells, 0);
    v[0] = 2, v[1] = 16, v[B::kCells - 1] = 1024;
    l.open(v);
    globals(l.g.rt()).score = 36;
    const std::string empty3 = "empty, empty, empty";
    const std::string want = B::kSide == 4
        ? "Row 1: 2, 16, empty, empty. Row 2: empty, empty, empty, empty. Row 3: empty, empty, empty, empty. "
          "Row 4: empty, empty, empty, 1024. Score 36."
        : "Row 1: 2, 16, empty. Row 2: " + empty3 + ". Row 3: empty, empty, 1024. Score 36.";
    EXPECT_EQ(l.speaker->read_board(l.g.rt()), want);
    EXPECT_EQ(l.speaker->read_board(l.g.rt()), want) << "reading changes nothing";
}

TEST(SpeechBoard4, WallsAndFrozenTilesAreRead) {
    Listened<Board4> l;
    std::vector<double> v(16, 0);
    v[0] = 2, v[6] = 8;
    l.open(v);
    auto& b = board<Board4>(l.g);
    b.cells[5]->occupied = 1;
    b.cells[5]->wall = square::kBlocked;
    b.cells[6]->wall = square::kFrozen;
    EXPECT_EQ(l.speaker->read_board(l.g.rt()),
              "Row 1: 2, empty, empty, empty. Row 2: empty, wall, frozen 8, empty. "
              "Row 3: empty, empty, empty, empty. Row 4: empty, empty, empty, empty. Score 0.");
}

TEST(SpeechBoard4, ALevelsBoardIsNamedWithItsChallenge) {
    Listened<Board4> l;
    l.g.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=1\n");
    l.g.open(kBoard4Screen);
    l.step();
    EXPECT_EQ(l.said, (std::vector<std::string>{"4 by 4 board, Ice challenge. Score 0."}));
}

TEST(SpeechMenu, SaysNothingWithoutABoard) {
    Listened<Board4> l;
    l.g.open("rm_game");
    for (int i = 0; i < 10; ++i) l.step();
    EXPECT_TRUE(l.said.empty());
    EXPECT_EQ(l.speaker->read_board(l.g.rt()), "");
}

}  // namespace
}  // namespace tf::test
