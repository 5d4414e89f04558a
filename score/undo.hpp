// The undo buttons `button_last` (4x4) and `game3_button_last` (3x3): one
// template over the board controller that creates them.
//
// Reaching the board: `board` is the controller that created the button (set
// through the constructor, living as long as the screen). The board's cells
// are `board->cells[i]` (index order, `x2` and `nmb` on both boards), and the
// controller's gesture phase is `board->x4`.
//
// Swipe handshake: the controller writes 1 into `last` on every update of its
// phase 5; the snapshot step (first step of the button's update) then records
// every cell and the score and answers with `board->x4` = 2.
#pragma once

#include <array>
#include <string>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "engine/runtime.hpp"

namespace tf {

// "square0_1" .. "squareN_1" then "square0_2" .. "squareN_2".
template <int Cells>
const std::array<std::string, 2 * Cells>& snapshot_field_names() {
    static const std::array<std::string, 2 * Cells> names = [] {
        std::array<std::string, 2 * Cells> n;
        for (int i = 0; i < Cells; ++i) {
            n[i] = "square" + std::to_string(i) + "_1";
            n[Cells + i] = "square" + std::to_string(i) + "_2";
        }
        return n;
    }();
    return names;
}

template <class Board>
class undo_button : public Entity {
public:
    static constexpr int kCells = Board::kCells;

    std::array<double, kCells> square_1{};  // snapshot: x2 of cell N (field squareN_1)
    std::array<double, kCells> square_2{};  // snapshot: nmb of cell N (field squareN_2)
    double Score = 0;                       // snapshot: the score
    double last = -1;                       // undo state: -1 no swipe yet, 1 snapshot asked, 2.5 taken

    Board* board;  // the controller that created this button

    explicit undo_button(Board* b) : board(b) {}

    void on_create() override {
        sprite = "spr_bg13";
        Score = rt().g.nmb;
    }

    // If a snapshot was asked for: record every cell and the score, answer.
    void snapshot_step() {
        if (last != 1 || !board) return;
        for (int i = 0; i < kCells; ++i) {
            square_1[i] = board->cells[i]->x2;
            square_2[i] = board->cells[i]->nmb;
        }
        Score = rt().g.nmb;
        board->x4 = 2;
        last = 2.5;
    }

    void fields(FieldVisitor& v) override {
        const auto& names = snapshot_field_names<kCells>();
        for (int i = 0; i < kCells; ++i) v.field(names[i], square_1[i]);
        for (int i = 0; i < kCells; ++i) v.field(names[kCells + i], square_2[i]);
        v.field("Score", Score);
        v.field("last", last);
    }
};

class button_last final : public undo_button<control> {
public:
    TF_KIND("button_last")
    using undo_button::undo_button;
    void on_update() override { snapshot_step(); }
};

class game3_button_last final : public undo_button<game3_control> {
public:
    TF_KIND("game3_button_last")
    using undo_button::undo_button;
    void on_update() override { snapshot_step(); }
};

}  // namespace tf
