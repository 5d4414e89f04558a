// The slide animation: glides one moved tile from its start cell toward its
// end cell for 8 updates, then shows the tile in the end cell. The same for
// both boards apart from the cells it reveals and the speed (one cell pitch
// per travelled cell in 8 updates).
#pragma once

#include <array>

#include "board/cell.hpp"
#include "board/geometry.hpp"

namespace tf {

template <class Cell, int Cells>
class slide_animation : public Entity {
public:
    double direction = 0;  // direction code: 1 right, 2 left, 3 up, 4 down
    double end_cell = 0;   // index of the end cell
    double move = 0;       // cells travelled
    double timer = 0;      // updates since creation
    double scale = 0.6;

    // `cells` is the board's cell array, which lives as long as the screen.
    slide_animation(const BoardGeometry& geo, const std::array<Cell*, Cells>* cells) : geo_(geo), cells_(cells) {}

    void on_create() override { sprite = "spr_image_square"; }

    void on_update() override {
        timer += 1;
        scale += timer < 3 ? -0.05 : 0.05;
        if (timer > 7) {
            const int end = static_cast<int>(end_cell);
            if (cells_ && end >= 0 && end < Cells && end == end_cell && (*cells_)[end]) (*cells_)[end]->occupied = 1;
            rt().remove(this);
            return;
        }
        const double d = geo_.glide() * move;
        if (direction == kMoveRight) x += d;
        else if (direction == kMoveLeft) x -= d;
        else if (direction == kMoveUp) y -= d;
        else if (direction == kMoveDown) y += d;
    }

    void on_draw() override { rt().draw({.sprite = sprite, .x = x, .y = y, .xscale = scale, .yscale = scale}); }

    TF_FIELDS((x1, direction), (x2, end_cell), move, timer, scale)

private:
    const BoardGeometry& geo_;
    const std::array<Cell*, Cells>* cells_;
};

}  // namespace tf
