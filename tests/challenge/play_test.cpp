// The challenge controller on a running 4x4 board: creation per level, the
// counted moves, the renewal on the move that completes a period with that
// move's effect on the new markings, swipes that move nothing, both update
// orders of the spawner handshake, and stored values that name no level.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board4/slide.hpp"
#include "challenge/levels.hpp"
#include "board/spawner.hpp"
#include "tests/support/board16.hpp"
#include "game/globals.hpp"
#include "score/game_over.hpp"
#include "score/undo.hpp"
#include "tests/support/fixture.hpp"

namespace tf::test {
namespace {

control& open_level(Game& g, const std::string& play) {
    g.dir.write("type.ini", "[type]\ntype=2\ntype1=0\ntype2=0\nplay=" + play + "\n");
    g.open(kBoard4Screen);
    return *g.rt().first<control>();
}

Values16 values(const control& c) {
    Values16 v{};
    for (int i = 0; i < 16; ++i) v[i] = c.cells[i]->occupied == 1 ? c.cells[i]->value : 0;
    return v;
}

std::array<double, 16> marks(const control& c) {
    std::array<double, 16> m{};
    for (int i = 0; i < 16; ++i) m[i] = c.cells[i]->marking;
    return m;
}

std::set<int> slot_set(const control_play& p) {
    std::set<int> s;
    const bool portals = globals(p.rt()).challenge_level == 2;  // two slots only
    for (double slot : {p.slot1, p.slot2, portals ? kNoCell : p.slot3})
        if (slot_cell(slot) >= 0) s.insert(slot_cell(slot));
    return s;
}

// The cells the level marks, as the board shows them.
std::set<int> marked(const control& c) {
    std::set<int> s;
    for (int i = 0; i < 16; ++i)
        if (c.cells[i]->marking != 0) s.insert(i);
    return s;
}

void put(control& c, int i, double value) {
    c.cells[i]->occupied = 1;
    c.cells[i]->value = value;
}

// Rows 1 to 3 full of the given values, row 0 with one tile at its left end:
// a swipe right moves exactly that tile, and the spawner can only use row 0.
void fixed_board(control& c, const std::array<double, 12>& lower) {
    for (int i = 0; i < 16; ++i) {
        c.cells[i]->occupied = 0;
        c.cells[i]->value = 0;
        c.cells[i]->wall = 0;
    }
    put(c, 0, 2);
    for (int i = 0; i < 12; ++i) put(c, 4 + i, lower[i]);
}
std::array<double, 12> distinct_values() {
    std::array<double, 12> v{};
    for (int i = 0; i < 12; ++i) v[i] = 8 << i;  // 8 .. 16384, no two equal
    return v;
}
// 8 and 16 in turn along each row: no two equal neighbours in a row, and
// every value six times.
std::array<double, 12> pairs() {
    std::array<double, 12> v{};
    for (int i = 0; i < 12; ++i) v[i] = i % 2 ? 16 : 8;
    return v;
}


// Resolves a swipe right and runs frames until the board is still, the spawn
// is placed and the controller has taken the report. Returns the board as it
// was when the spawner had placed its tiles and the controller had not yet
// acted (forward update order only; otherwise the board after the effect).
Values16 swipe_right(Game& g, control& c) {
    Runtime& r = g.rt();
    globals(r).move_phase = 1;
    g.sim.step();
    control_play* p = r.first<control_play>();
    control_square* s = r.first<control_square>();
    Values16 reported = values(c);
    for (int f = 0; f < 30; ++f) {
        const double before = p ? p->moves : 0;
        g.sim.step();
        if (p && p->moves != before && p->effect_due == 1) reported = values(c);
        if (!r.exists<image_square>() && s->spawn_due == 0 && (!p || p->effect_due == 0 || globals(r).challenge_level == 1)) {
            g.sim.step();
            break;
        }
    }
    return reported;
}

// --- creation -----------------------------------------------------------------

TEST(ChallengeController, CreationMarksEachLevel) {
    for (int level = 1; level <= 5; ++level) {
        for (std::uint64_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(::testing::Message() << "level " << level << " seed " << seed);
            Game g(seed);
            control& c = open_level(g, std::to_string(level));
            control_play* p = g.rt().first<control_play>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(globals(g.rt()).challenge_level, level);
            EXPECT_EQ(p->moves, 0);
            EXPECT_EQ(p->renewal_due, 0);
            EXPECT_EQ(p->animation, 0);
            EXPECT_GE(p->period, level == 1 ? 6 : 5);
            EXPECT_LE(p->period, 8);
            for (const square* cell : c.cells) EXPECT_EQ(cell->wall, 0);  // no walls, nothing frozen
            if (level == 1) {
                EXPECT_TRUE(marked(c).empty());
                continue;
            }
            const std::set<int> slots = slot_set(*p);
            EXPECT_EQ(marked(c), slots);
            for (int i : slots) EXPECT_EQ(c.cells[i]->marking, level - 1);
            if (level == 2) {
                EXPECT_EQ(slots.size(), 2u);
                EXPECT_EQ(p->slot3, 0);  // level 2 leaves its third slot alone
            } else {
                EXPECT_TRUE(p->markings_drawn >= 1 && p->markings_drawn <= 3);
                EXPECT_LE(slots.size(), static_cast<std::size_t>(p->markings_drawn));
            }
        }
    }
}

// --- counting, renewal and effects ----------------------------------------------

// Each level on a fixed board: counted moves 1 to period - 1 act on the creation
// markings; the move that reaches the period renews them, and its effect acts on the
// new ones; the counter starts again. A swipe that moves nothing counts
// nothing and changes nothing.
TEST(ChallengeController, CountsMovesAndRenewsWithTheEffectOnTheNewMarkings) {
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        bool saw_new_markings = false;
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            Game g(seed);
            control& c = open_level(g, std::to_string(level));
            control_play& p = *g.rt().first<control_play>();
            const double period = p.period;
            const std::array<double, 12> lower = level == 3 || level == 5 ? pairs() : distinct_values();
            for (int move = 1; move <= period; ++move) {
                SCOPED_TRACE(::testing::Message() << "move " << move);
                fixed_board(c, lower);
                // Frozen tiles of this fixture would stop its moving tile.
                const std::set<int> old_slots = slot_set(p);
                const std::array<double, 16> old_marks = marks(c);
                globals(g.rt()).score = 0;
                p.animation = 0;  // so that a portal exchange that moves nothing shows as none
                p.timer = 0;
                const Values16 reported = swipe_right(g, c);
                const Values16 after = values(c);
                EXPECT_EQ(globals(g.rt()).score, 0) << "an effect changed the score";
                const bool renewed = move == period;
                EXPECT_EQ(p.moves, renewed ? 0 : move);
                if (renewed) {
                    EXPECT_GE(p.period, level == 1 ? 6 : 5);
                    EXPECT_LE(p.period, 8);
                } else {
                    EXPECT_EQ(p.period, period);
                    EXPECT_EQ(marks(c), old_marks);
                }
                if (level == 1) {
                    std::set<int> frozen;
                    for (int i = 0; i < 16; ++i)
                        if (c.cells[i]->wall == 2) frozen.insert(i);
                    EXPECT_EQ(after, reported);  // ice moves no tile
                    if (!renewed) {
                        EXPECT_TRUE(frozen.empty());
                        EXPECT_EQ(p.animation, 0);
                        continue;
                    }
                    EXPECT_TRUE(frozen.size() == 1 || frozen.size() == 2);
                    for (int i : frozen) EXPECT_EQ(after[i] != 0, true);
                    EXPECT_EQ(p.animation, 2);
                    saw_new_markings = true;
                    continue;
                }
                const std::set<int> now = slot_set(p);
                EXPECT_EQ(marked(c), now);
                if (renewed) {
                    EXPECT_EQ(now.size(), static_cast<std::size_t>(level == 2 ? 2 : p.markings_drawn));
                    if (now != old_slots) saw_new_markings = true;
                }
                EXPECT_EQ(p.effect_due, 0);
                EXPECT_EQ(p.animation, level == 2 ? (reported[slot_cell(p.slot1)] + reported[slot_cell(p.slot2)] > 0 ? 1 : 0)
                                           : level);
                // The effect of this move, on the markings that stand now.
                for (int i = 4; i < 16; ++i) {
                    SCOPED_TRACE(::testing::Message() << "cell " << i);
                    const bool on = now.count(i) > 0;
                    if (level == 2) {
                        const int other = i == slot_cell(p.slot1) ? slot_cell(p.slot2) : slot_cell(p.slot1);
                        EXPECT_EQ(after[i], on ? reported[other] : reported[i]);
                    } else if (level == 3) {
                        EXPECT_EQ(after[i], on ? reported[i] / 2 : reported[i]);
                    } else if (level == 4) {
                        const bool landing = i == slot_cell(p.wind_cell1) || i == slot_cell(p.wind_cell2) ||
                                             i == slot_cell(p.wind_cell3);
                        if (!on && !landing) {
                            EXPECT_EQ(after[i], reported[i]);
                        }
                    }
                }
                if (level == 4 || level == 5) {
                    Values16 a = after, b = reported;
                    double sa = 0, sb = 0;
                    for (int i = 0; i < 16; ++i) {
                        sa += a[i];
                        sb += b[i];
                    }
                    EXPECT_EQ(sa, sb) << "values appeared or vanished";
                }
                if (level == 4) {
                    Values16 a = after, b = reported;
                    std::sort(a.begin(), a.end());
                    std::sort(b.begin(), b.end());
                    EXPECT_EQ(a, b) << "blowing changes no value";
                }
                if (level == 5) {
                    // Slot 1's cell holds an 8 or a 16 with equal tiles about: it merged.
                    const int first = slot_cell(p.slot1);
                    if (first >= 4) {
                        const int partner = slot_cell(p.wind_cell1);
                        ASSERT_GE(partner, 0);
                        EXPECT_EQ(after[first], 0);
                        EXPECT_EQ(p.wind_value1, reported[first]);
                        if (partner != slot_cell(p.slot2) && partner != slot_cell(p.slot3) && partner != slot_cell(p.wind_cell2) &&
                            partner != slot_cell(p.wind_cell3)) {
                            EXPECT_EQ(after[partner], 2 * reported[first]);
                        }
                    }
                }
            }
            // A swipe that moves nothing: row 0 packed right, rows below full
            // of distinct values.
            fixed_board(c, distinct_values());
            c.cells[0]->occupied = 0;
            put(c, 3, 2);
            for (square* cell : c.cells) cell->wall = 0;
            const Values16 still = values(c);
            const std::array<double, 16> still_marks = marks(c);
            const double x3 = p.moves, tped = p.effect_due, tp1 = p.slot1, tp2 = p.slot2, tp3 = p.slot3;
            p.animation = 0;
            p.timer = 0;
            globals(g.rt()).move_phase = 1;
            g.sim.run(20);
            EXPECT_FALSE(g.rt().exists<image_square>());
            EXPECT_EQ(values(c), still);
            EXPECT_EQ(marks(c), still_marks);
            EXPECT_EQ(p.moves, x3);
            EXPECT_EQ(p.effect_due, tped);
            EXPECT_EQ(p.animation, 0);
            EXPECT_EQ(p.slot1, tp1);
            EXPECT_EQ(p.slot2, tp2);
            EXPECT_EQ(p.slot3, tp3);
        }
        EXPECT_TRUE(saw_new_markings) << "no seed moved the markings";
    }
}

// The spawner's report reaches the controller whichever updates first: one
// count and one effect per counted move.
TEST(ChallengeController, HandshakeWithTheSpawnerInBothUpdateOrders) {
    for (bool reverse : {false, true}) {
        for (int level = 2; level <= 5; ++level) {
            SCOPED_TRACE(::testing::Message() << (reverse ? "reverse" : "forward") << " level " << level);
            Game g(3);
            g.rt().set_reverse_updates(reverse);
            control& c = open_level(g, std::to_string(level));
            control_play& p = *g.rt().first<control_play>();
            p.period = 100;  // no renewal in the way
            p.slot1 = 5;   // markings below row 0, where the spawner cannot reach
            p.slot2 = 10;
            p.slot3 = kNoCell;
            mark_cells(p, c.cells, level);
            for (int move = 1; move <= 4; ++move) {
                fixed_board(c, pairs());
                globals(g.rt()).move_phase = 1;
                int effects = 0;
                for (int f = 0; f < 20; ++f) {
                    p.animation = 0;
                    g.sim.step();
                    effects += p.animation != 0;
                }
                EXPECT_EQ(p.moves, move);
                EXPECT_EQ(p.effect_due, 0);
                EXPECT_EQ(effects, 1);
                if (level == 3) {
                    EXPECT_EQ(c.cells[5]->value, 8);  // 16 halved
                    EXPECT_EQ(c.cells[10]->value, 4);  // 8 halved
                }
            }
        }
    }
}

// Ice on a full board whose only equal neighbours involve a frozen tile: no
// move is possible, none is counted, the ice does not renew, and so the board
// has ended; a tile sliding toward a frozen tile of equal value stops before it.
TEST(Ice, FrozenTilesAreWallsForMovesOnly) {
    Game g;
    control& c = open_level(g, "1");
    control_play& p = *g.rt().first<control_play>();
    p.period = 6;
    p.moves = 5;
    const Values16 full = {2, 4, 2, 4,  //
                           4, 2, 4, 2,  //
                           2, 4, 2, 4,  //
                           4, 2, 4, 4};
    for (int i = 0; i < 16; ++i) put(c, i, full[i]);
    c.cells[15]->wall = 2;  // 4 next to 4: its only equal pair
    for (int d = 1; d <= 4; ++d) {
        globals(g.rt()).move_phase = d;
        g.sim.run(12);
        EXPECT_FALSE(g.rt().exists<image_square>());
    }
    EXPECT_EQ(values(c), full);
    EXPECT_EQ(p.moves, 5);
    EXPECT_EQ(c.cells[15]->wall, 2);
    EXPECT_TRUE(g.rt().exists<game4_ui>()) << "a board with no move left did not end";

    // Row 3 emptied but for a 4 sliding right toward the frozen 4.
    for (int i = 12; i < 15; ++i) c.cells[i]->occupied = 0;
    put(c, 12, 4);
    p.period = 100;  // this move counts; keep the freeze
    globals(g.rt()).move_phase = 1;
    g.sim.run(12);
    EXPECT_EQ(c.cells[14]->occupied, 1);
    EXPECT_EQ(c.cells[14]->value, 4);
    EXPECT_EQ(c.cells[15]->value, 4);
    EXPECT_EQ(c.cells[15]->wall, 2);
}

// --- undo and the values that name no level -------------------------------------

TEST(ChallengeController, UndoIsOffOnEveryLevelAndAValueNamingNoLevelIsAnOrdinaryBoard) {
    struct Case {
        std::string play;
        double level;
    } cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"0", 0},
                 {std::to_string(levels().size() + 1), 0},  // the first value past the level table
                 {"2.5", 0}, {"-3", 0}, {"5.0", 5}, {"garbage", 0}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.play);
        Game g;
        control& c = open_level(g, cs.play);
        const bool challenge = cs.level != 0;
        EXPECT_EQ(globals(g.rt()).challenge_level, cs.level);
        EXPECT_EQ(g.rt().exists<control_play>(), challenge);
        for (int i = 0; i < 16; ++i) {
            c.cells[i]->occupied = 0;
            c.cells[i]->marking = 0;
        }
        put(c, 0, 2);
        if (control_play* p = g.rt().first<control_play>()) p->period = 100;
        const Values16 before = values(c);
        g.swipe(300, 700, 500, 700);
        g.sim.run(20);
        ASSERT_NE(values(c), before);
        // The undo button: refused with the other face on a level, takes
        // the board back otherwise.
        g.sim.press(570, 160);
        const FrameOutput f = g.sim.step();
        g.sim.release(570, 160);
        g.sim.run(2);
        EXPECT_EQ(values(c) == before, !challenge);
        bool other_face = false, undo_face = false, banner = false;
        const FrameOutput& d = g.sim.step();
        for (const auto& cmd : d.draws)
            if (const auto* s = std::get_if<DrawSprite>(&cmd)) {
                other_face = other_face || s->sprite == "spr_bg24";
                undo_face = undo_face || s->sprite == "spr_bg15";
                banner = banner || s->sprite.rfind("spr_game_play", 0) == 0;
            }
        EXPECT_EQ(other_face, challenge);
        EXPECT_EQ(undo_face, !challenge);
        EXPECT_EQ(banner, challenge);
        EXPECT_EQ(played(f, "snd_skr1"), !challenge);
        // The best-score line shows from the start on an ordinary board.
        bool high = false;
        globals(g.rt()).score = 0;
        for (const auto& cmd : g.sim.step().draws)
            if (const auto* t = std::get_if<DrawText>(&cmd)) high = high || t->text == "High:";
        EXPECT_EQ(high, !challenge);
    }
}

}  // namespace
}  // namespace tf::test
