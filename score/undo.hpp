// The undo buttons `button_last` (4x4) and `game3_button_last` (3x3): one
// template over the board controller that creates them, the board's score
// panel (whose game-over panel a tap closes) and, on a board that has one,
// the challenge controller (while it exists, taps are refused: no undo on
// challenge boards).
//
// Reaching the board: `board` is the controller that created the button (set
// through the constructor, living as long as the screen). The board's cells
// are `board->cells[i]` (index order, `occupied` and `value` on both
// boards), and the controller's gesture phase is `board->swipe_phase`.
//
// Swipe handshake: the controller writes 1 into `undo_state` on every update
// of its phase 5; the snapshot step (first step of the button's update) then records
// every cell and the score and answers with `board->swipe_phase` = 2.
//
// The undo: while `move_phase` is kMoveResolved (a move resolved, or the
// board ended) the button compares the board with its snapshot on every update. A move that
// changed the board promotes the snapshot into the previous snapshot; one that
// changed nothing reverts the snapshot to the previous one, so that it never
// overwrites the undo target. A tap puts the snapshot back on the board.
//
// States of `undo_state` (traced as `last`): -1 no undo yet, 1 snapshot
// asked, 2.5 snapshot taken, 0 the move changed nothing (reverted in the same
// update), 2 board differs or just reverted, 1.5 resting with an undo
// available, 0.5 undo used.
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "challenge/play.hpp"
#include "engine/runtime.hpp"
#include "game/colours.hpp"
#include "game/globals.hpp"
#include "score/game_over.hpp"
#include "score/panel.hpp"
#include "ui/button.hpp"

namespace tf {

// The field names of the snapshot ("square0_1" .. "squareN_1" then
// "square0_2" .. "squareN_2") or, with Previous, of the previous snapshot
// (the same names followed by "_1").
template <int Cells, bool Previous>
const std::array<std::string, 2 * Cells>& cell_field_names() {
    static const std::array<std::string, 2 * Cells> names = [] {
        const std::string tail = Previous ? "_1" : "";
        std::array<std::string, 2 * Cells> n;
        for (int i = 0; i < Cells; ++i) {
            n[i] = "square" + std::to_string(i) + "_1" + tail;
            n[Cells + i] = "square" + std::to_string(i) + "_2" + tail;
        }
        return n;
    }();
    return names;
}

template <class Board, class Panel, class Challenge = void>
class undo_button : public snapshot_keeper {
public:
    static constexpr int kCells = Board::kCells;

    // Undo states (`undo_state`, above).
    static constexpr double kNoUndo = -1;
    static constexpr double kSnapshotAsked = 1;
    static constexpr double kSnapshotTaken = 2.5;
    static constexpr double kChangedNothing = 0;
    static constexpr double kBoardDiffers = 2;
    static constexpr double kUndoAvailable = 1.5;
    static constexpr double kUndoUsed = 0.5;

    std::array<double, kCells> snapshot_occupied{};  // snapshot: `occupied` of cell N (field squareN_1)
    std::array<double, kCells> snapshot_value{};     // snapshot: `value` of cell N (field squareN_2)
    double snapshot_score = 0;                       // snapshot: the score (field Score)
    double undo_state = kNoUndo;                     // undo state (above; field last)
    std::array<double, kCells> previous_occupied{};  // previous snapshot: `occupied` of cell N (field squareN_1_1)
    std::array<double, kCells> previous_value{};     // previous snapshot: `value` of cell N (field squareN_2_1)
    double previous_score = 0;                       // previous snapshot: the score (field Score_1)
    double pressed = 0;  // 1 cooling down after a tap; the frame of its two-frame images (field x1)
    double timer = 0;    // cooldown counter

    Board* board;  // the controller that created this button

    explicit undo_button(Board* b) : board(b) {}

    void on_create() override {
        sprite = "spr_bg13";
        snapshot_score = globals(rt()).score;
        previous_score = snapshot_score;
    }

    void ask_snapshot() override { undo_state = kSnapshotAsked; }

    // If a snapshot was asked for: record every cell and the score, answer.
    void snapshot_step() {
        if (undo_state != kSnapshotAsked || !board) return;
        for (int i = 0; i < kCells; ++i) {
            snapshot_occupied[i] = board->cells[i]->occupied;
            snapshot_value[i] = board->cells[i]->value;
        }
        snapshot_score = globals(rt()).score;
        board->swipe_phase = Board::kSnapshotStored;
        undo_state = kSnapshotTaken;
    }

    // Every update: snapshot, comparison, revert or promote, tap, cooldown.
    void on_update() override {
        snapshot_step();
        // With no undo yet there is no snapshot to compare: the start values
        // are no board (a board that ends before its first swipe must not
        // make them the undo target).
        if (globals(rt()).move_phase == kMoveResolved && undo_state != kNoUndo)
            undo_state = board_matches_snapshot() ? kChangedNothing : kBoardDiffers;
        if (undo_state == kChangedNothing) revert();
        else if (undo_state == kBoardDiffers) promote();
        tap_step();
        if (pressed == 1) {
            timer += 1;
            if (timer > kCooldown) {
                pressed = 0;
                timer = 0;
            }
        }
    }

    void on_draw() override {
        Runtime& r = rt();
        r.draw({.sprite = "spr_bg22", .x = 575, .y = 30, .alpha = 0.5});
        r.draw({.sprite = "spr_bg23", .frame = pressed, .x = 570, .y = 30});
        draw_button(*this, {.shadow = "spr_bg14", .face = "spr_bg13", .frame = pressed, .shadow_alpha = 0.5});
        r.draw({.sprite = challenge_running() ? "spr_bg24" : "spr_bg15", .x = x, .y = y, .colour = kTeal,
                .alpha = 0.5});
    }

    void fields(FieldVisitor& v) override {
        const auto& names = cell_field_names<kCells, false>();
        for (int i = 0; i < kCells; ++i) v.field(names[i], snapshot_occupied[i]);
        for (int i = 0; i < kCells; ++i) v.field(names[kCells + i], snapshot_value[i]);
        v.field("Score", snapshot_score);
        v.field("last", undo_state);
        const auto& previous = cell_field_names<kCells, true>();
        for (int i = 0; i < kCells; ++i) v.field(previous[i], previous_occupied[i]);
        for (int i = 0; i < kCells; ++i) v.field(previous[kCells + i], previous_value[i]);
        v.field("Score_1", previous_score);
        v.field("x1", pressed);
        v.field("timer", timer);
    }

protected:
    bool challenge_running() const {
        if constexpr (std::is_void_v<Challenge>) return false;
        else return rt().template exists<Challenge>();
    }
    // The game-over panel removed and the score panel watching again.
    void close_game_over() {
        Runtime& r = rt();
        game4_ui* ui = r.first<game4_ui>();
        if (!ui) return;
        r.remove(ui);
        if (Panel* p = r.template first<Panel>()) p->end_latch = Panel::kWatching;
    }

    // A slide animation of this board exists.
    bool sliding() const { return rt().template exists<typename Board::traits::slide>(); }
    // The spawner's request of the last move is dropped.
    void cancel_pending_spawn() {
        if (auto* s = rt().template first<typename Board::traits::spawner>()) s->spawn_due = 0;
    }

private:
    bool board_matches_snapshot() const {
        if (!board) return false;
        for (int i = 0; i < kCells; ++i)
            if (board->cells[i]->occupied != snapshot_occupied[i] || board->cells[i]->value != snapshot_value[i]) return false;
        return true;
    }

    // The move changed nothing: the undo target goes back to the previous
    // snapshot. Before any move has changed the board there is no previous
    // snapshot (its start values are an empty board), so there is still no
    // undo: a tap then restores nothing rather than emptying the board.
    void revert() {
        if (!has_previous_) {
            undo_state = kNoUndo;
            return;
        }
        snapshot_occupied = previous_occupied;
        snapshot_value = previous_value;
        snapshot_score = previous_score;
        undo_state = kBoardDiffers;
    }

    void promote() {
        previous_occupied = snapshot_occupied;
        previous_value = snapshot_value;
        previous_score = snapshot_score;
        has_previous_ = true;
        undo_state = kUndoAvailable;
    }

    std::optional<TapTarget> tap_target() const override { return TapTarget{"Undo", TargetRole::Undo}; }

    void tap_step() {
        Runtime& r = rt();
        if (pressed != 0 || !pressed_on(*this)) return;
        if (sliding() || challenge_running()) return;
        r.play("snd_skr1");
        pressed = 1;
        if (undo_state >= kSnapshotAsked && board) {  // asked, taken, differs or available
            for (int i = 0; i < kCells; ++i) {
                board->cells[i]->occupied = snapshot_occupied[i];
                board->cells[i]->value = snapshot_value[i];
            }
            globals(r).score = snapshot_score;
            undo_state = kUndoUsed;
            // A tap after the last slide of a move but before the spawner has
            // placed that move's tiles takes the whole move back: the restored
            // board must not receive them.
            cancel_pending_spawn();
        }
        close_game_over();
    }

    bool has_previous_ = false;  // a move has promoted a snapshot into the previous one
};

class button_last final : public undo_button<control, draw, control_play> {
public:
    TF_KIND("button_last")
    using undo_button::undo_button;
};

class game3_button_last final : public undo_button<game3_control, game3_draw> {
public:
    TF_KIND("game3_button_last")
    using undo_button::undo_button;
};

}  // namespace tf
