#include "challenge/effects.hpp"

#include <cmath>

#include "challenge/play.hpp"

namespace tf {
namespace {

// A uniform cell index.
int draw_cell(Rng& rng) { return static_cast<int>(rng.whole(0, 15)); }

// The three slots with their value and target records, slot 1 first.
struct SlotRefs {
    double& cell;
    double& value;
    double& target;
};
std::array<SlotRefs, 3> slot_refs(control_play& p) {
    return {{{p.slot1, p.wind_value1, p.wind_cell1}, {p.slot2, p.wind_value2, p.wind_cell2}, {p.slot3, p.wind_value3, p.wind_cell3}}};
}

void keep_first_n(control_play& p) {
    if (p.markings_drawn == 1) p.slot2 = p.slot3 = kNoCell;
    if (p.markings_drawn == 2) p.slot3 = kNoCell;
}

}  // namespace

int slot_cell(double slot) {
    if (!(slot >= 0 && slot <= 15) || slot != std::floor(slot)) return -1;
    return static_cast<int>(slot);
}

double marking_of_level(double level) {
    const Level* l = find_level(level);
    return l ? l->marking : 0;
}

void draw_portals(control_play& p, Rng& rng) {
    p.slot1 = draw_cell(rng);
    // Ends: each redraw differs with probability 15/16.
    do p.slot2 = draw_cell(rng);
    while (p.slot2 == p.slot1);
}

void draw_triple_on_creation(control_play& p, Rng& rng) {
    p.markings_drawn = static_cast<double>(rng.whole(1, 3));
    p.slot1 = draw_cell(rng);
    p.slot2 = draw_cell(rng);
    p.slot3 = draw_cell(rng);
    keep_first_n(p);
}

void draw_triple_on_renewal(control_play& p, Rng& rng) {
    p.markings_drawn = static_cast<double>(rng.whole(1, 3));
    p.slot1 = draw_cell(rng);
    p.slot2 = draw_cell(rng);
    p.slot3 = draw_cell(rng);
    // Ends: each redraw of the pair succeeds with probability 105/128.
    while (p.slot1 == p.slot2 || p.slot1 == p.slot3 || p.slot2 == p.slot3) {
        p.slot2 = draw_cell(rng);
        p.slot3 = draw_cell(rng);
    }
    keep_first_n(p);
}

void mark_cells(const control_play& p, const Cells16& cells, double level) {
    const Level* l = find_level(level);
    const double mark = l ? l->marking : 0;
    for (square* c : cells) c->marking = 0;
    // A pair uses two slots; its third means nothing.
    const double slots[3] = {p.slot1, p.slot2, l && l->markings == Markings::Pair ? kNoCell : p.slot3};
    for (double slot : slots)
        if (const int i = slot_cell(slot); i >= 0) cells[i]->marking = mark;
}

void freeze(control_play& p, const Cells16& cells, Rng& rng) {
    p.markings_drawn = static_cast<double>(rng.whole(1, 2));
    // Only frozen tiles thaw; a wall stays a wall.
    for (square* c : cells)
        if (c->wall == square::kFrozen) c->wall = square::kOpen;
    // The ice animation shows the tiles frozen now, not those of an earlier
    // freeze whose animation may still be running.
    p.frozen1 = p.frozen2 = kNoCell;
    double* records[2] = {&p.frozen1, &p.frozen2};
    for (int t = 0; t < p.markings_drawn; ++t) {
        for (int attempt = 0; attempt < 999; ++attempt) {
            const int i = draw_cell(rng);
            square& c = *cells[i];
            if (c.occupied == 1 && c.wall == square::kOpen) {
                c.wall = square::kFrozen;
                *records[t] = i;
                break;
            }
        }
    }
    p.renewal_due = 0;
    p.period = static_cast<double>(rng.whole(6, 8));
    p.moves = 0;
    p.animation = kAnimIce;  // the timer goes on: an ice animation still running is not restarted
}

bool portal_exchange(control_play& p, const Cells16& cells) {
    p.portal1_taken = 0;
    p.portal2_taken = 0;
    const int a = slot_cell(p.slot1), b = slot_cell(p.slot2);
    bool moved = false;
    // A wall on either portal would take or give a tile that is none.
    if (a >= 0 && b >= 0 && a != b && cells[a]->wall != square::kBlocked && cells[b]->wall != square::kBlocked) {
        square& A = *cells[a];
        square& B = *cells[b];
        if (A.occupied == 1) {
            p.portal1_value = A.value;
            p.portal1_taken = 1;
            A.occupied = 0;
        }
        if (B.occupied == 1) {
            p.portal2_value = B.value;
            p.portal2_taken = 1;
            B.occupied = 0;
        }
        if (p.portal1_taken == 1) {
            B.value = p.portal1_value;
            B.occupied = 1;
            p.animation = kAnimPortals;
            moved = true;
        }
        if (p.portal2_taken == 1) {
            A.value = p.portal2_value;
            A.occupied = 1;
            p.animation = kAnimPortals;
            moved = true;
        }
    }
    p.timer = 0;
    p.effect_due = 0;
    return moved;
}

void fire(control_play& p, const Cells16& cells) {
    for (int i = 0; i < 16; ++i) {
        if (i != slot_cell(p.slot1) && i != slot_cell(p.slot2) && i != slot_cell(p.slot3)) continue;
        square& c = *cells[i];
        if (holds_tile(c) && c.value > 2) c.value = c.value / 2;
    }
    p.animation = kAnimFire;
    p.timer = 0;
    p.effect_due = 0;
}

void blow(control_play& p, const Cells16& cells, Rng& rng) {
    for (SlotRefs s : slot_refs(p)) {
        bool any_empty = false;
        for (const square* c : cells) any_empty = any_empty || c->occupied == 0;
        const int from = slot_cell(s.cell);
        if (!any_empty || from < 0 || !holds_tile(*cells[from])) {
            s.target = kNoCell;
            continue;
        }
        s.value = cells[from]->value;
        cells[from]->occupied = 0;
        p.wind_taken = 1;
        // Ends: an empty cell existed before the tile was taken, and it is
        // not the tile's own cell, which was occupied.
        int to;
        do to = draw_cell(rng);
        while (cells[to]->occupied != 0 || to == from);
        cells[to]->occupied = 1;
        cells[to]->value = s.value;
        s.target = to;
        p.wind_taken = 0;
    }
    p.animation = kAnimWind;
    p.timer = 0;
    p.effect_due = 0;
}

void same_merge(control_play& p, const Cells16& cells, Rng& rng) {
    for (SlotRefs s : slot_refs(p)) {
        s.value = 0;
        s.target = kNoCell;
    }
    for (SlotRefs s : slot_refs(p)) {
        const int from = slot_cell(s.cell);
        if (from < 0) continue;
        p.wind_taken = 0;
        if (holds_tile(*cells[from])) s.value = cells[from]->value;
        auto partner = [&](int i) {
            return i != from && holds_tile(*cells[i]) && cells[i]->value == s.value;
        };
        // An empty same cell keeps the record at 0, which no tile holds.
        if (s.value != 0)
            for (int i = 0; i < 16 && p.wind_taken == 0; ++i)
                if (partner(i)) p.wind_taken = 1;
        if (p.wind_taken == 1) {
            cells[from]->value = 0;
            cells[from]->occupied = 0;
            // Ends: a partner was found above and nothing else has changed.
            int to;
            do to = draw_cell(rng);
            while (!partner(to));
            cells[to]->value = 2 * s.value;
            s.target = to;
            p.wind_taken = 0;
        }
    }
    p.animation = kAnimSame;
    p.timer = 0;
    p.effect_due = 0;
}

void after_move(control_play& p, const Cells16& cells, Rng& rng, double level) {
    if (const Level* l = find_level(level); l && l->after_move) l->after_move(p, cells, rng);
}

}  // namespace tf
