// Board geometry shared by the 4x4 and the 3x3 board: where the cells lie,
// how a move splits the board into lines, how fast a slide glides.
//
// Cell index = side * row + column, row 0 at the top, column 0 at the left.
// Direction codes (also the global `move_phase` while a move is resolved and the
// slide animation's `direction`): 1 right, 2 left, 3 up, 4 down.
#pragma once

namespace tf {

inline constexpr int kMoveRight = 1;
inline constexpr int kMoveLeft = 2;
inline constexpr int kMoveUp = 3;
inline constexpr int kMoveDown = 4;

struct BoardGeometry {
    int side;           // cells per row and per column
    double x0, y0;      // centre of cell 0
    double pitch;       // distance between neighbouring cell centres
    double face_scale;  // scale of the tile face image
    int spawn_draw_max; // the spawner draws cell numbers from 0 to this

    constexpr int cells() const { return side * side; }
    constexpr double cell_x(int i) const { return x0 + pitch * (i % side); }
    constexpr double cell_y(int i) const { return y0 + pitch * (i / side); }
    // A slide covers one pitch per travelled cell in 8 updates.
    constexpr double glide() const { return pitch / 8; }
    constexpr double centre_x() const { return x0 + pitch * (side - 1) / 2; }
    constexpr double centre_y() const { return y0 + pitch * (side - 1) / 2; }

    // Cell index of place p (0 = farthest from the side the tiles move to,
    // side - 1 = at that side) of line k (rows top to bottom for horizontal
    // moves, columns left to right for vertical ones).
    constexpr int line_cell(int direction, int k, int p) const {
        switch (direction) {
            case kMoveRight: return side * k + p;
            case kMoveLeft: return side * k + (side - 1 - p);
            case kMoveUp: return side * (side - 1 - p) + k;
            default: return side * p + k;  // kMoveDown
        }
    }
    // Index step from a cell to its neighbour toward the destination side.
    constexpr int line_step(int direction) const {
        switch (direction) {
            case kMoveRight: return 1;
            case kMoveLeft: return -1;
            case kMoveUp: return -side;
            default: return side;  // kMoveDown
        }
    }
};

inline constexpr BoardGeometry kBoard4{4, 105, 525, 135, 1, 15};
inline constexpr BoardGeometry kBoard3{3, 137.5, 557.5, 172.5, 1.3, 16};

}  // namespace tf
