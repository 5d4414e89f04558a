// The score panels `draw` (4x4 board) and `game3_draw` (3x3 board), held by
// their board screen from its start. A panel clears the score when the board
// starts, loads the best score of the running mode and the coins, stores a
// new best the moment the score beats it, watches the board for its end and
// then opens the game-over panel, and draws the backdrop, the empty cell
// slots, the score, the coins and the best-score line.
#pragma once

#include <optional>

#include "board3/control.hpp"
#include "board4/control.hpp"
#include "engine/runtime.hpp"
#include "score/rules.hpp"

namespace tf {

// Where a board's empty cell slots are drawn.
struct SlotLayout {
    int side;
    double x0, y0;  // centre of the slot of cell 0
    double pitch;
    double scale;
};
inline constexpr SlotLayout kSlots4x4{4, 117.5, 537.5, 135, 1};
inline constexpr SlotLayout kSlots3x3{3, 147.5, 567.5, 172.5, 1.3};

class score_panel : public Entity {
public:
    double best = 0;         // best score of the running mode
    double coins = 0;        // coins as shown: the stored count when the board started
    double score_shift = 0;  // right-alignment shift of the score text
    // End-of-board latch (`end_latch`).
    static constexpr double kWatching = 0;
    static constexpr double kJustEnded = 1;
    static constexpr double kGameOverOpened = 2;

    double end_latch = kWatching;  // end-of-board latch

    void on_update() override;
    void on_draw() override;
    TF_FIELDS((top, best), (gold, coins), (x2, score_shift), (x3, end_latch))

protected:
    explicit score_panel(const SlotLayout& slots) : slots_(slots) {}

    // Creation shared by both panels: score 0, best score from `slot` (none:
    // 0, kept for this board only), coins.
    void start(std::optional<BestSlot> slot);

    virtual bool board_has_ended() = 0;
    virtual bool best_line_shown() const = 0;

private:
    const SlotLayout& slots_;
    std::optional<BestSlot> slot_;
};

// A panel watching the cells of its board (the screen's controller, found
// on first need) for the board's end, written once over the board's traits.
template <class Board>
class board_score_panel : public score_panel {
protected:
    using score_panel::score_panel;
    void find_board() { board_ = rt().template first<Board>(); }
    // Asked only of a still board: while a move is under way, or something
    // due may still change the board by itself, its cells are not the board
    // to come.
    bool board_has_ended() override {
        if (!board_) find_board();
        if (!board_ || board_->moving() || change_due()) return false;
        return board_ended(board_->geometry(), board_->cells);
    }
    // A change due on the board without a swipe (the challenge controller's).
    virtual bool change_due() { return false; }

private:
    Board* board_ = nullptr;
};

class draw final : public board_score_panel<control> {
public:
    TF_KIND("draw")
    draw() : board_score_panel(kSlots4x4) {}
    void on_create() override;

protected:
    bool best_line_shown() const override;
    bool change_due() override;
};

class game3_draw final : public board_score_panel<game3_control> {
public:
    TF_KIND("game3_draw")
    game3_draw() : board_score_panel(kSlots3x3) {}
    void on_create() override;

protected:
    bool best_line_shown() const override { return true; }
};

}  // namespace tf
