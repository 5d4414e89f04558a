// A 4x4 board of plain cells, written as 16 values, for the effect tables:
// 0 an empty cell, kWall a blocked cell; frozen tiles by a second array.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "board4/cell.hpp"
#include "challenge/effects.hpp"
#include "challenge/play.hpp"

namespace tf::test {

// The value that stands for a blocked cell in the boards the tests write
// as numbers (here and in the line examples of tests/support/lines.hpp).
inline constexpr int kWall = -1;

using Values16 = std::array<double, 16>;

struct Board16 {
    std::array<std::unique_ptr<square>, 16> owned;
    Cells16 cells{};

    explicit Board16(const Values16& v, const std::array<double, 16>& frozen = {}) {
        for (int i = 0; i < 16; ++i) {
            owned[i] = std::make_unique<square>(i);
            cells[i] = owned[i].get();
            square& c = *cells[i];
            c.x = 105 + 135 * (i % 4);
            c.y = 525 + 135 * (i / 4);
            if (v[i] == kWall) {
                c.occupied = 1;
                c.wall = 1;
                c.value = -2;
            } else if (v[i] != 0) {
                c.occupied = 1;
                c.value = v[i];
                c.wall = frozen[i] != 0 ? 2 : 0;
            } else {
                c.occupied = 0;
                c.value = 0;
            }
        }
    }
    // The board as values again (0 for an empty cell, kWall for a wall).
    Values16 values() const {
        Values16 v{};
        for (int i = 0; i < 16; ++i) {
            const square& c = *cells[i];
            v[i] = c.wall == 1 ? kWall : c.occupied == 1 ? c.value : 0;
        }
        return v;
    }
    int tiles() const {
        int n = 0;
        for (const square* c : cells) n += c->occupied == 1 && c->wall != 1;
        return n;
    }
};

inline std::string show(const Values16& v) {
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += (i % 4 == 0 ? (i ? " | " : "") : " ");
        s += v[i] == kWall ? "#" : v[i] == 0 ? "." : std::to_string(static_cast<long long>(v[i]));
    }
    return s;
}

}  // namespace tf::test
