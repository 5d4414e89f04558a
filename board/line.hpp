// Move resolution, written once for both boards. A move splits the board into
// independent lines (rows or columns); in each line every tile, taken from the
// one nearest the destination side outward, slides toward that side while the
// next cell holds no tile, and merges into an equal tile there unless that
// tile is a wall or already a merge result of this move.
//
// A 3-cell line behaves exactly like a 4-cell line whose farthest cell is
// empty, so one routine serves both; the 3x3 cells have no `wall`, so they
// are never walls.
#pragma once

#include <array>
#include <cstddef>

#include "board/geometry.hpp"

namespace tf {

// Per-line bookkeeping of a board controller; 0 between lines and between moves.
struct line_book {
    double travelled1 = 0;          // cells travelled by the tile that started next to the destination end (C)
    double travelled2 = 0;          // ... by the tile that started two places away (B)
    double travelled3 = 0;          // ... by the tile that started three places away (A, 4x4 only)
    double carried_merged = 0;      // the carried tile has merged, so it goes no farther
    double end_merges = 0;          // merges made at C or D in this line; while not 0, D takes no further merge
    double next_to_end_merged = 0;  // the cell C holds a merge result, so it takes no further merge

    void clear() { travelled1 = travelled2 = travelled3 = carried_merged = end_merges = next_to_end_merged = 0; }
};

// Blocked and frozen 4x4 cells are walls: their tile never starts and they
// take no merge. Cells without `wall` are never walls.
template <class Cell>
bool is_wall(const Cell& c) {
    if constexpr (requires { c.wall; }) return c.wall != 0;
    else return false;
}

// Resolves one line, given from the farthest place (0) to the destination end
// (N - 1). Leaves the travelled distances in book.travelled1..travelled3 and returns the
// score the merges add.
template <class Cell, std::size_t N>
double resolve_line(const std::array<Cell*, N>& line, line_book& book) {
    static_assert(N == 3 || N == 4, "lines have three or four cells");
    constexpr int D = static_cast<int>(N) - 1;
    double* travel[3] = {&book.travelled1, &book.travelled2, &book.travelled3};
    // A place holds a tile when its cell is occupied or a tile slid into it
    // earlier in this line (it stays unoccupied until the slide ends).
    bool holds[N];
    for (std::size_t p = 0; p < N; ++p) holds[p] = line[p]->occupied == 1;
    auto takes_no_merge = [&](int p) {
        if (p == D) return book.end_merges != 0;
        if (p == D - 1) return book.next_to_end_merged != 0;
        return false;  // only the last tile of a line can reach a farther place
    };

    double added = 0;
    for (int start = D - 1; start >= 0; --start) {
        if (!holds[start] || is_wall(*line[start])) continue;
        book.carried_merged = 0;
        int p = start;
        while (p < D && book.carried_merged == 0) {
            Cell& here = *line[p];
            Cell& next = *line[p + 1];
            if (!holds[p + 1]) {
                next.value = here.value;
                here.value = 0;
                here.occupied = 0;
                holds[p + 1] = true;
                holds[p] = false;
                ++p;
            } else if (next.value == here.value && !is_wall(next) && !takes_no_merge(p + 1)) {
                const double sum = next.value + here.value;
                next.value = sum;
                here.value = 0;
                here.occupied = 0;
                holds[p] = false;
                added += sum;
                if (p + 1 == D - 1) book.next_to_end_merged = 1;
                if (p + 1 >= D - 1) book.end_merges += 1;
                book.carried_merged = 1;
                ++p;
            } else {
                break;
            }
        }
        *travel[D - 1 - start] = p - start;
    }
    book.carried_merged = 0;
    return added;
}

// Resolves a whole move in direction 1..4 on a board's cells (by index). For
// every travelling tile, line by line and within a line from the tile nearest
// the destination end outward, calls slide(from, to, direction, cells). Returns
// the score the merges add.
template <class Cell, std::size_t Cells, class OnSlide>
double resolve_move(const BoardGeometry& geo, std::array<Cell*, Cells>& cells, int direction, line_book& book,
                    OnSlide&& slide) {
    constexpr int side = Cells == 16 ? 4 : 3;
    static_assert(Cells == side * side);
    const int step = geo.line_step(direction);
    double added = 0;
    for (int k = 0; k < side; ++k) {
        std::array<Cell*, side> line{};
        std::array<int, side> at{};
        for (int p = 0; p < side; ++p) {
            at[p] = geo.line_cell(direction, k, p);
            line[p] = cells[at[p]];
        }
        added += resolve_line(line, book);
        const double* travel[3] = {&book.travelled1, &book.travelled2, &book.travelled3};
        for (int t = 0; t < side - 1; ++t) {
            const int moved = static_cast<int>(*travel[t]);
            const int from = at[side - 2 - t];
            if (moved > 0) slide(from, from + moved * step, direction, moved);
        }
        book.clear();
    }
    return added;
}

// Whether a swipe in some direction would change the board: the move
// resolution itself, run on copies of the cells, so walls stand still and
// every rule of a real move holds. A swipe changes the board exactly when a
// tile travels; the cells are left untouched.
// A cell's copy for a move run on the side: a wall keeps wall != 0,
// whatever the board's cells call it.
struct cell_copy {
    double occupied, value, wall;
};
template <class Cell>
cell_copy copy_of(const Cell& c) {
    return {c.occupied, c.value, is_wall(c) ? 1.0 : 0.0};
}

template <class Cell, std::size_t Cells>
bool some_swipe_changes(const BoardGeometry& geo, const std::array<Cell*, Cells>& cells) {
    using probe = cell_copy;
    for (int direction = kMoveRight; direction <= kMoveDown; ++direction) {
        std::array<probe, Cells> copy{};
        std::array<probe*, Cells> at{};
        for (std::size_t i = 0; i < Cells; ++i) {
            copy[i] = copy_of(*cells[i]);
            at[i] = &copy[i];
        }
        bool travelled = false;
        line_book book;
        resolve_move(geo, at, direction, book, [&](int, int, int, int) { travelled = true; });
        if (travelled) return true;
    }
    return false;
}

}  // namespace tf
