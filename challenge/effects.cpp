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
    return {{{p.tp1, p.windnmb1, p.wind1}, {p.tp2, p.windnmb2, p.wind2}, {p.tp3, p.windnmb3, p.wind3}}};
}

void keep_first_n(control_play& p) {
    if (p.n1 == 1) p.tp2 = p.tp3 = kNoCell;
    if (p.n1 == 2) p.tp3 = kNoCell;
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
    p.tp1 = draw_cell(rng);
    // Ends: each redraw differs with probability 15/16.
    do p.tp2 = draw_cell(rng);
    while (p.tp2 == p.tp1);
}

void draw_triple_on_creation(control_play& p, Rng& rng) {
    p.n1 = static_cast<double>(rng.whole(1, 3));
    p.tp1 = draw_cell(rng);
    p.tp2 = draw_cell(rng);
    p.tp3 = draw_cell(rng);
    keep_first_n(p);
}

void draw_triple_on_renewal(control_play& p, Rng& rng) {
    p.n1 = static_cast<double>(rng.whole(1, 3));
    p.tp1 = draw_cell(rng);
    p.tp2 = draw_cell(rng);
    p.tp3 = draw_cell(rng);
    // Ends: each redraw of the pair succeeds with probability 105/128.
    while (p.tp1 == p.tp2 || p.tp1 == p.tp3 || p.tp2 == p.tp3) {
        p.tp2 = draw_cell(rng);
        p.tp3 = draw_cell(rng);
    }
    keep_first_n(p);
}

void mark_cells(const control_play& p, const Cells16& cells, double level) {
    const Level* l = find_level(level);
    const double mark = l ? l->marking : 0;
    for (square* c : cells) c->tp = 0;
    // A pair uses two slots; its third means nothing.
    const double slots[3] = {p.tp1, p.tp2, l && l->markings == Markings::Pair ? kNoCell : p.tp3};
    for (double slot : slots)
        if (const int i = slot_cell(slot); i >= 0) cells[i]->tp = mark;
}

void freeze(control_play& p, const Cells16& cells, Rng& rng) {
    p.n1 = static_cast<double>(rng.whole(1, 2));
    // Only frozen tiles thaw; a wall stays a wall.
    for (square* c : cells)
        if (c->black == square::kFrozen) c->black = square::kOpen;
    // The ice animation shows the tiles frozen now, not those of an earlier
    // freeze whose animation may still be running.
    p.ice1 = p.ice2 = kNoCell;
    double* records[2] = {&p.ice1, &p.ice2};
    for (int t = 0; t < p.n1; ++t) {
        for (int attempt = 0; attempt < 999; ++attempt) {
            const int i = draw_cell(rng);
            square& c = *cells[i];
            if (c.x2 == 1 && c.black == square::kOpen) {
                c.black = square::kFrozen;
                *records[t] = i;
                break;
            }
        }
    }
    p.x1 = 0;
    p.x2 = static_cast<double>(rng.whole(6, 8));
    p.x3 = 0;
    p.TP = kAnimIce;  // the timer goes on: an ice animation still running is not restarted
}

bool portal_exchange(control_play& p, const Cells16& cells) {
    p.tp12 = 0;
    p.tp22 = 0;
    const int a = slot_cell(p.tp1), b = slot_cell(p.tp2);
    bool moved = false;
    // A wall on either portal would take or give a tile that is none.
    if (a >= 0 && b >= 0 && a != b && cells[a]->black != square::kBlocked && cells[b]->black != square::kBlocked) {
        square& A = *cells[a];
        square& B = *cells[b];
        if (A.x2 == 1) {
            p.tp11 = A.nmb;
            p.tp12 = 1;
            A.x2 = 0;
        }
        if (B.x2 == 1) {
            p.tp21 = B.nmb;
            p.tp22 = 1;
            B.x2 = 0;
        }
        if (p.tp12 == 1) {
            B.nmb = p.tp11;
            B.x2 = 1;
            p.TP = kAnimPortals;
            moved = true;
        }
        if (p.tp22 == 1) {
            A.nmb = p.tp21;
            A.x2 = 1;
            p.TP = kAnimPortals;
            moved = true;
        }
    }
    p.timer = 0;
    p.tped = 0;
    return moved;
}

void fire(control_play& p, const Cells16& cells) {
    for (int i = 0; i < 16; ++i) {
        if (i != slot_cell(p.tp1) && i != slot_cell(p.tp2) && i != slot_cell(p.tp3)) continue;
        square& c = *cells[i];
        if (holds_tile(c) && c.nmb > 2) c.nmb = c.nmb / 2;
    }
    p.TP = kAnimFire;
    p.timer = 0;
    p.tped = 0;
}

void blow(control_play& p, const Cells16& cells, Rng& rng) {
    for (SlotRefs s : slot_refs(p)) {
        bool any_empty = false;
        for (const square* c : cells) any_empty = any_empty || c->x2 == 0;
        const int from = slot_cell(s.cell);
        if (!any_empty || from < 0 || !holds_tile(*cells[from])) {
            s.target = kNoCell;
            continue;
        }
        s.value = cells[from]->nmb;
        cells[from]->x2 = 0;
        p.wind = 1;
        // Ends: an empty cell existed before the tile was taken, and it is
        // not the tile's own cell, which was occupied.
        int to;
        do to = draw_cell(rng);
        while (cells[to]->x2 != 0 || to == from);
        cells[to]->x2 = 1;
        cells[to]->nmb = s.value;
        s.target = to;
        p.wind = 0;
    }
    p.TP = kAnimWind;
    p.timer = 0;
    p.tped = 0;
}

void same_merge(control_play& p, const Cells16& cells, Rng& rng) {
    for (SlotRefs s : slot_refs(p)) {
        s.value = 0;
        s.target = kNoCell;
    }
    for (SlotRefs s : slot_refs(p)) {
        const int from = slot_cell(s.cell);
        if (from < 0) continue;
        p.wind = 0;
        if (holds_tile(*cells[from])) s.value = cells[from]->nmb;
        auto partner = [&](int i) {
            return i != from && holds_tile(*cells[i]) && cells[i]->nmb == s.value;
        };
        // An empty same cell keeps the record at 0, which no tile holds.
        if (s.value != 0)
            for (int i = 0; i < 16 && p.wind == 0; ++i)
                if (partner(i)) p.wind = 1;
        if (p.wind == 1) {
            cells[from]->nmb = 0;
            cells[from]->x2 = 0;
            // Ends: a partner was found above and nothing else has changed.
            int to;
            do to = draw_cell(rng);
            while (!partner(to));
            cells[to]->nmb = 2 * s.value;
            s.target = to;
            p.wind = 0;
        }
    }
    p.TP = kAnimSame;
    p.timer = 0;
    p.tped = 0;
}

void after_move(control_play& p, const Cells16& cells, Rng& rng, double level) {
    if (const Level* l = find_level(level); l && l->after_move) l->after_move(p, cells, rng);
}

}  // namespace tf
