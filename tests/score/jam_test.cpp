// Boards that no swipe can change end, full or not: the end test against the
// same rule said cell by cell on random boards, the jammed boards of the Ice
// level and of walls on every level, and random play on such boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board3/cell.hpp"
#include "score/rules.hpp"
#include "tests/support/board16.hpp"
#include "tests/support/boards.hpp"

namespace tf::test {
namespace {

template <class Cell>
bool wall(const Cell& c) {
    if constexpr (requires { c.wall; }) return c.wall != 0;
    else return false;
}

// The rule cell by cell: a swipe changes a board exactly when some tile that
// is not a wall has a neighbour that holds no tile, or an equal tile that is
// not a wall.
template <class Cell, std::size_t N>
bool a_tile_has_room(const std::array<Cell*, N>& cells, int side) {
    for (int i = 0; i < static_cast<int>(N); ++i) {
        const Cell& c = *cells[i];
        if (c.occupied != 1 || wall(c)) continue;
        const int row = i / side, col = i % side;
        const int near[4][2] = {{row, col + 1}, {row, col - 1}, {row - 1, col}, {row + 1, col}};
        for (const auto& [r, k] : near) {
            if (r < 0 || r >= side || k < 0 || k >= side) continue;
            const Cell& n = *cells[r * side + k];
            if (n.occupied != 1 || (n.value == c.value && !wall(n))) return true;
        }
    }
    return false;
}

template <class Cell, std::size_t N>
bool full(const std::array<Cell*, N>& cells) {
    for (const Cell* c : cells)
        if (c->occupied != 1) return false;
    return true;
}

// Every cell's (occupied, value, wall), to see that nothing changed.
template <class Cell, std::size_t N>
std::vector<double> state(const std::array<Cell*, N>& cells) {
    std::vector<double> s;
    for (const Cell* c : cells) {
        s.push_back(c->occupied);
        s.push_back(c->value);
        s.push_back(wall(*c) ? 1 : 0);
        if constexpr (requires { c->wall; }) s.back() = c->wall;
    }
    return s;
}

struct Tally {
    int changes = 0, jammed_full = 0, jammed_not_full = 0;
};

// Random boards of small values (so merges are common), walls, frozen tiles
// and empty cells in shares that vary from board to board.
TEST(EndTest, TheMoveResolutionAgreesWithTheRuleCellByCell) {
    std::mt19937 rng(27);
    auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Tally four, three;
    for (int n = 0; n < 20000; ++n) {
        const int walls = roll(9), empties = roll(5), spread = 2 + roll(10);
        Values16 v{};
        std::array<double, 16> frozen{};
        for (int i = 0; i < 16; ++i) {
            const int r = roll(20);
            v[i] = r < walls ? kWall : r < walls + empties ? 0 : 2 << roll(spread);
            frozen[i] = v[i] > 0 && roll(8) == 0;
        }
        Board16 b(v, frozen);
        const auto before = state(b.cells);
        const bool changes = some_swipe_changes(kBoard4, b.cells);
        ASSERT_EQ(changes, a_tile_has_room(b.cells, 4)) << show(v);
        ASSERT_EQ(state(b.cells), before) << "the test moved tiles: " << show(v);
        (changes ? four.changes : full(b.cells) ? four.jammed_full : four.jammed_not_full) += 1;

        std::array<std::unique_ptr<game3_square>, 9> owned;
        std::array<game3_square*, 9> cells{};
        for (int i = 0; i < 9; ++i) {
            owned[i] = std::make_unique<game3_square>(i);
            cells[i] = owned[i].get();
            cells[i]->occupied = roll(20) < empties ? 0 : 1;
            cells[i]->value = 2 << roll(spread);
        }
        const auto before3 = state(cells);
        const bool changes3 = some_swipe_changes(kBoard3, cells);
        ASSERT_EQ(changes3, a_tile_has_room(cells, 3));
        ASSERT_EQ(state(cells), before3);
        (changes3 ? three.changes : full(cells) ? three.jammed_full : three.jammed_not_full) += 1;
    }
    // Each kind of board came up often enough to count.
    EXPECT_GT(four.changes, 1000);
    EXPECT_GT(four.jammed_full, 100);
    EXPECT_GT(four.jammed_not_full, 100);
    EXPECT_GT(three.changes, 1000);
    EXPECT_GT(three.jammed_full, 100);
    EXPECT_EQ(three.jammed_not_full, 0) << "without walls an empty cell always takes a tile";
}

// "play" of type.ini, and blocked cells a hand-edited file may give any level.
void open_level(Game& g, int level, bool reverse) {
    g.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + std::to_string(level) + "\n");
    g.rt().set_reverse_updates(reverse);
    g.open(kBoard4Screen);
}

void block(square& c) {
    c.occupied = 1;
    c.value = -2;
    c.wall = square::kBlocked;
}

// A board of distinct values, with the given cells empty, frozen or blocked.
struct Jam {
    const char* name;
    int level;
    std::vector<int> empty, frozen, blocked;
    bool ends;
};

// Every level is asked whether anything changes a board without a counted
// move: a jammed board ends at the next update and stays as it is until its
// panel's time is up.
TEST(EndTest, AStillBoardThatNoSwipeChangesEndsAtTheNextUpdate) {
    std::vector<Jam> jams = {
        {"Ice: corner 0 empty, 1 and 4 frozen", 1, {0}, {1, 4}, {}, true},
        {"Ice: corner 15 empty, 11 and 14 frozen", 1, {15}, {11, 14}, {}, true},
        {"Ice: corner 0 empty, 1 frozen, the tile on 4 can go up", 1, {0}, {1}, {}, false},
        {"Ice: cell 5 empty, 1 and 4 frozen, 6 and 9 can reach it", 1, {5}, {1, 4}, {}, false},
        {"Ice: an empty corner beside one frozen tile and one empty cell", 1, {0, 4}, {1}, {}, false},
        {"walls: corner 0 empty behind blocked 1 and 4", 0, {0}, {}, {1, 4}, true},
        {"walls: cells 0 and 1 empty behind blocked 2, 4 and 5", 0, {0, 1}, {}, {2, 4, 5}, true},
        {"walls: corner 0 empty, only 1 blocked", 0, {0}, {}, {1}, false},
        {"mixed: cell 5 empty behind frozen 1 and 6, blocked 4 and 9", 1, {5}, {1, 6}, {4, 9}, true},
        {"mixed: cell 5 empty, frozen 1, blocked 4 and 9, 6 can reach it", 1, {5}, {1}, {4, 9}, false},
        {"full, no merge", 1, {}, {}, {}, true},
    };
    for (int level = 2; level <= 5; ++level) {
        jams.push_back({"walls: corner 0 empty behind blocked 1 and 4", level, {0}, {}, {1, 4}, true});
        jams.push_back({"walls: corner 0 empty, only 1 blocked", level, {0}, {}, {1}, false});
    }
    for (const Jam& j : jams) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(j.name) + ", level " + std::to_string(j.level) + ", " + order_name(reverse));
            Game g;
            open_level(g, j.level, reverse);
            auto& cells = board<Board4>(g).cells;
            for (int i = 0; i < 16; ++i) {
                cells[i]->occupied = 1;
                cells[i]->value = 2 << i;
            }
            for (int i : j.empty) cells[i]->occupied = 0;
            for (int i : j.frozen) cells[i]->wall = square::kFrozen;
            for (int i : j.blocked) block(*cells[i]);
            const auto before = state(cells);
            g.sim.step();
            ASSERT_EQ(g.rt().exists<game4_ui>(), j.ends);
            g.sim.run(j.ends ? 599 : 200);
            EXPECT_EQ(state(cells), before) << "the board changed without a move";
            EXPECT_EQ(g.rt().exists<game4_ui>(), j.ends);
            if (j.ends) {
                EXPECT_EQ(g.rt().first<game4_ui>()->timer, 599);
            }
        }
    }
}

// A tile in flight leaves its cells looking empty; no end comes from that.
template <class B>
class SlideNoEnd : public ::testing::Test {};
TYPED_TEST_SUITE_P(SlideNoEnd);
TYPED_TEST_P(SlideNoEnd, ALoneSlidingTileIsNoJam) {
    using B = TypeParam;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(order_name(reverse));
        Game g;
        g.rt().set_reverse_updates(reverse);
        auto& ctl = open_empty<B>(g);
        put(ctl, 0, 2);
        g.swipe(B::kCentreX, B::kCentreY, B::kCentreX + 200, B::kCentreY);
        bool slid = false;
        for (int k = 0; k < 30; ++k) {
            g.sim.step();
            slid = slid || g.rt().template exists<typename B::Slide>();
            ASSERT_FALSE(g.rt().template exists<game4_ui>()) << "update " << k;
        }
        EXPECT_TRUE(slid);
    }
}
REGISTER_TYPED_TEST_SUITE_P(SlideNoEnd, ALoneSlidingTileIsNoJam);
using BothBoards = ::testing::Types<Board4, Board3>;
INSTANTIATE_TYPED_TEST_SUITE_P(Boards, SlideNoEnd, BothBoards);

// Random play from random crowded boards of the Ice level, of walls, of both
// and of walls on the other levels, in both update orders. After every update:
// a panel that opens finds a board no swipe changes; and a still board (no
// slide, no spawn due) that no swipe changes and that the next update leaves
// as it was has its panel by then.
TEST(EndTest, RandomPlayEndsEveryJamWithinAnUpdateAndNoOtherBoard) {
    struct Kind {
        const char* name;
        int level, frozen, blocked;  // most frozen and blocked cells
    };
    const Kind kinds[] = {{"Ice", 1, 2, 0},   {"walls", 0, 0, 4},  {"mixed", 1, 2, 2},
                          {"portals", 2, 0, 3}, {"fire", 3, 0, 3}, {"wind", 4, 0, 3}, {"same", 5, 0, 3}};
    for (const Kind& kind : kinds) {
        Tally seen;
        for (int seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(std::string(kind.name) + ", seed " + std::to_string(seed));
            std::mt19937 rng(static_cast<unsigned>(seed * 7919 + kind.level));
            auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
            Game g(static_cast<std::uint64_t>(seed));
            open_level(g, kind.level, seed % 2 == 0);
            auto& cells = board<Board4>(g).cells;
            // Small values on every cell; in most games a corner is left
            // empty behind two walls, then walls and empty cells elsewhere.
            std::vector<int> order(16);
            for (int i = 0; i < 16; ++i) {
                order[i] = i;
                cells[i]->occupied = 1;
                cells[i]->value = 2 << roll(8);
            }
            std::shuffle(order.begin(), order.end(), rng);
            int frozen = kind.frozen ? 1 + roll(kind.frozen) : 0, blocked = roll(kind.blocked + 1);
            auto wall_on = [&](int i) {
                if (cells[i]->wall != square::kOpen) return;
                if (frozen > 0 && (blocked == 0 || roll(2) == 0)) {
                    cells[i]->wall = square::kFrozen;
                    --frozen;
                } else if (blocked > 0) {
                    block(*cells[i]);
                    --blocked;
                }
            };
            if (frozen + blocked >= 2 && roll(4) != 0) {
                const int corner[4][3] = {{0, 1, 4}, {3, 2, 7}, {12, 8, 13}, {15, 11, 14}};
                const auto& c = corner[roll(4)];
                cells[c[0]]->occupied = 0;
                wall_on(c[1]);
                wall_on(c[2]);
            }
            for (int i : order)
                if (frozen + blocked > 0 && cells[i]->occupied == 1) wall_on(i);
            for (int n = roll(3), k = 0; n > 0 && k < 16; ++k)
                if (cells[order[k]]->occupied == 1 && cells[order[k]]->wall == square::kOpen) {
                    cells[order[k]]->occupied = 0;
                    --n;
                }

            auto still = [&] { return !g.rt().exists<image_square>() && g.rt().first<control_square>()->spawn_due == 0; };
            auto jammed = [&] { return !a_tile_has_room(cells, 4); };
            bool was_still_jam = false;
            std::vector<double> was;
            for (int frame = 0; frame < 800; ++frame) {
                if (frame % 11 == 0) g.sim.key(static_cast<Key>(roll(4)));
                g.sim.step();
                const auto now = state(cells);
                if (g.rt().exists<game4_ui>()) {
                    ASSERT_TRUE(jammed()) << "a panel while a swipe could change the board, update " << frame;
                    (full(cells) ? seen.jammed_full : seen.jammed_not_full) += 1;
                    break;
                }
                ASSERT_FALSE(was_still_jam && still() && now == was)
                    << "a board that no swipe changes outlasted an update, update " << frame;
                was_still_jam = still() && jammed();
                was = now;
            }
        }
        SCOPED_TRACE(kind.name);
        EXPECT_GT(seen.jammed_full + seen.jammed_not_full, 20) << "too few boards ended to tell";
        if (kind.blocked + kind.frozen >= 2) {
            EXPECT_GT(seen.jammed_not_full, 3) << "too few ended not full";
        }
    }
}

}  // namespace
}  // namespace tf::test
