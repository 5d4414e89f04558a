/*
 * Turns a cell's value into its picture: draw_tile takes font and offset from value_label and
 * digits from value_text, then stores face_frame's result for the next draw.
 */
#include "board/cell.hpp"

#include <cmath>

#include "engine/charconv.hpp"

namespace tf {

ValueLabel value_label(double v) {
    // Limits are exclusive and tested in rising order, so 128 fails the first three and takes
    // fnt_4.
    if (v < 10) return {"fnt_1", -16, -30, false};
    if (v < 20) return {"fnt_1", -31, -30, false};
    if (v < 100) return {"fnt_1", -38, -30, false};
    if (v < 200) return {"fnt_4", -42, -25, false};
    if (v < 500) return {"fnt_5", -42, -22, false};
    if (v < 1000) return {"fnt_5", -37, -22, false};
    if (v < 2000) return {"fnt_2", -38, -16, false};
    if (v < 8000) return {"fnt_2", -41, -16, false};
    if (v < 10000) return {"fnt_2", -38, -16, false};
    if (v < 100000) return {"fnt_3", -42, -12, false};
    return {"fnt_2", -42, -15, true};
}

double face_frame(double v, double current) {
    if (v > 32768) return 15;
    double p = 2;
    // 8 matches at frame 2; 0 or 6 matches nothing and keeps the current face.
    for (int frame = 0; frame < 15; ++frame, p *= 2)
        if (v == p) return frame;
    return current;
}

std::string value_text(double v) {
    // The bound keeps the cast within long long's range.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc{} ? end : buf);
}

void board_cell::draw_tile(double face_scale) {
    Runtime& r = rt();
    r.draw({.sprite = "spr_bg3", .frame = index, .x = x, .y = y, .xscale = face_scale, .yscale = face_scale,
            .alpha = occupied});
    const ValueLabel label = value_label(value);
    // Drawing changes the board here: 131072 becomes 100000, so later merges compare and add the
    // capped value.
    if (label.most) value = 100000;
    r.set_font(label.font);
    r.draw_text(x + label.dx, y + label.dy, label.most ? "most" : value_text(value), kWhite, occupied);
    index = face_frame(value, index);
}

}  // namespace tf
