// What the cells of both boards share. A cell is one slot of a board: it
// holds at most one tile and draws itself; it has no update of its own.
// Every other board entity reads and writes its fields directly.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime.hpp"

namespace tf {

// What both boards' cells have in common. The value of an unoccupied cell is
// stale, except that a tile sliding into it writes its value there at once
// while `occupied` stays 0 until the slide has ended.
class board_cell : public Entity {
public:
    explicit board_cell(int index_on_board) : n_(index_on_board) {}
    int number() const override { return n_; }

    double occupied = 0;  // occupied flag (a blocked cell counts as occupied); also the tile's opacity
    double value = 2;     // tile value; starts at 2, so a cell given occupied = 1 alone shows a 2
    double index = 0;     // face frame, derived from the value by the drawing

protected:
    // Face at opacity `occupied`, value label, then the face frame brought up to date
    // (so a changed value shows its new face from the next frame on).
    void draw_tile(double face_scale);

private:
    int n_;
};

// The label drawn for a value: font, offset of its top-left corner from the
// cell centre, and whether the value is shown as "most" (and capped).
struct ValueLabel {
    std::string_view font;
    double dx, dy;
    bool most;
};
ValueLabel value_label(double v);

// The face frame for a value: 2^k gives k - 1 up to 32768, anything above
// 32768 gives 15; other values keep `current`.
double face_frame(double v, double current);

// A value in decimal digits, as the label shows it.
std::string value_text(double v);

}  // namespace tf
