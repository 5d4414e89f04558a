// The board controller, written once for both boards: the cells by index, the
// swipe state machine with its snapshot handshake, the move resolution and the
// set-up steps the boards share. The kinds `control` and `game3_control` are
// thin classes over it that add their own set-up and name their own entities.
//
// Swipe phases (`swipe_phase`): 0 idle, 1 pressed, 5 released and waiting for the
// snapshot, 2 snapshot stored (written by the undo button). Every update runs,
// in this order: press, release, snapshot request, direction, resolution; one
// update can pass through several of them. The request is repeated on every
// update of phase 5 (once the last move's new tiles are placed), so the
// handshake works whichever entity updates first.
//
// An arrow key is a swipe too: it goes through the same checks as if the
// pointer went down at the board's centre and came up 200 units away in the
// key's direction within one frame. It acts only when the pointer has no event
// in that frame and no gesture is under way; it never reaches the buttons,
// which read the pointer alone.
#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "board/cell.hpp"
#include "board/geometry.hpp"
#include "board/line.hpp"
#include "game/globals.hpp"
#include "game/layers.hpp"

namespace tf {

// The undo button as the swipe sees it: asked for a snapshot on every update
// of phase 5, it answers by writing the controller's `swipe_phase` = 2.
class snapshot_keeper : public Entity {
public:
    virtual void ask_snapshot() = 0;  // its `undo_state` = 1
};

// The entities a board's set-up creates whose kinds higher folders define:
// the home and undo buttons (score/) and the challenge controller
// (challenge/). Those folders build on the board, so the board cannot name
// their kinds; the screen table in app/, where every folder meets, hands the
// controller this row.
template <class Board>
struct board_parts {
    Entity* (*home)(Runtime&);
    snapshot_keeper* (*undo)(Runtime&, Board&);
    Entity* (*challenge)(Runtime&) = nullptr;  // none on the 3x3 board
    void (*count_move)(Runtime&) = nullptr;    // the spawner's report of a counted move
    // The sprite a cell draws over its challenge marking, "" none; the
    // markings are the levels' (4x4 board only).
    std::string_view (*marking_sprite)(double marking) = nullptr;
};

// A board's traits name its kinds and numbers once, for its controller and
// for the tests alike:
//   struct traits {
//       using cell = ...;      // the cell kind
//       using slide = ...;     // the slide animation kind
//       using spawner = ...;   // the spawner kind (its `spawn_due`: 1 a spawn is due)
//       static constexpr int cells = ...;
//       static constexpr const BoardGeometry& geometry = ...;
//   };
template <class Traits>
class board_control : public Entity, public line_book {
public:
    using traits = Traits;
    using Cell = typename Traits::cell;
    static constexpr int Cells = Traits::cells;
    static constexpr int kCells = Cells;
    static constexpr double kSwipeThreshold = 50;  // a longer move along either axis is a swipe
    static constexpr double kKeySwipe = 200;       // length of the swipe an arrow key stands for

    // Swipe phases (`swipe_phase`).
    static constexpr double kIdle = 0;
    static constexpr double kPressed = 1;
    static constexpr double kReleased = 5;        // waiting for the snapshot
    static constexpr double kSnapshotStored = 2;  // written by the undo button

    double swipe_phase = kIdle;  // swipe phase

    bool takes_arrows() const override { return true; }  // an arrow key is a swipe
    double pressed_x = 0, pressed_y = 0;    // pointer at the press
    double released_x = 0, released_y = 0;  // pointer at the release
    double distance_x = 0, distance_y = 0;  // absolute distances between the two

    // The board's cells by index, created in index order by the set-up; they
    // live as long as the screen.
    std::array<Cell*, Cells> cells{};
    // The board's undo button, created by the set-up; lives as long as the screen.
    snapshot_keeper* undo = nullptr;
    Cell& cell(int i) { return *cells[i]; }
    const BoardGeometry& geometry() const { return geo_; }
    // The last resolved move as it started, for the words that tell it to a
    // screen reader (app/speech.cpp); nothing in the game reads it.
    struct resolved_move {
        int count = 0;      // moves resolved on this board
        int direction = 0;  // 1..4
        std::array<cell_copy, Cells> before{};
    };
    const resolved_move& last_move() const { return last_move_; }
    // A move is under way: a tile is sliding, or the move's new tiles are not
    // placed yet. Until both are done the cells are not the board to come.
    bool moving() const { return sliding() || spawn_due(); }

    void on_update() override {
        swipe_step();
        const double pnt = globals(rt()).move_phase;
        if (pnt >= kMoveRight && pnt <= kMoveDown && pnt == std::floor(pnt)) resolve();
    }
    // Draws nothing; it only selects the font that later draws default to.
    void on_draw() override { rt().set_font("fnt_5"); }

protected:
    board_control() : geo_(Traits::geometry) {}

    // A slide animation of this board exists.
    bool sliding() const { return rt().template exists<typename Traits::slide>(); }
    void request_snapshot() {
        if (undo && undo->alive()) undo->ask_snapshot();
    }
    // The spawner's request of the last move is still open.
    bool spawn_due() const {
        const auto* s = rt().template first<typename Traits::spawner>();
        return s && s->spawn_due == 1;
    }
    void start_slide(int from, int to, int direction, int move) {
        auto* s = rt().template create<typename Traits::slide>(cells[from]->x, cells[from]->y, Layer::Slides,
                                                                Traits::geometry, &cells);
        s->direction = direction;
        s->end_cell = to;
        s->move = move;
    }
    void request_spawn() {
        if (auto* s = rt().template first<typename Traits::spawner>()) s->spawn_due = 1;
    }

    // Set-up: gesture and bookkeeping cleared, `move_phase` kMoveWaiting, score 0.
    void reset_state() {
        swipe_phase = pressed_x = pressed_y = released_x = released_y = distance_x = distance_y = 0;
        clear();
        globals(rt()).move_phase = kMoveWaiting;
        globals(rt()).score = 0;
    }

    void create_cells() {
        for (int i = 0; i < Cells; ++i)
            cells[i] = rt().template create<Cell>(geo_.cell_x(i), geo_.cell_y(i), Layer::CellsAndButtons, i);
    }

    // Two or three tiles, each on a random unoccupied cell; no value is
    // written, so each shows the 2 a cell starts with. Draws run one past the
    // last cell, and a draw that names no free cell is a failed try.
    void place_starting_tiles() {
        Rng& r = rt().rng();
        const long long count = r.whole(2, 3);
        for (long long t = 0; t < count; ++t) {
            for (int attempt = 0; attempt < 999; ++attempt) {
                const long long c = r.whole(0, 16);
                if (c < Cells && cells[static_cast<std::size_t>(c)]->occupied == 0) {
                    cells[static_cast<std::size_t>(c)]->occupied = 1;
                    break;
                }
            }
        }
    }

private:
    void swipe_step() {
        Runtime& r = rt();
        const Pointer& ptr = r.pointer();
        bool pressed = ptr.pressed, released = ptr.released;
        double px = ptr.press_x, py = ptr.press_y, rx = ptr.x, ry = ptr.y;
        if (!pressed && !released && swipe_phase == kIdle && !r.input().keys.empty()) {
            pressed = released = true;
            px = rx = geo_.centre_x();
            py = ry = geo_.centre_y();
            switch (r.input().keys.front()) {
                case Key::Right: rx += kKeySwipe; break;
                case Key::Left: rx -= kKeySwipe; break;
                case Key::Up: ry -= kKeySwipe; break;
                case Key::Down: ry += kKeySwipe; break;
            }
        }
        // 1. Press.
        if (pressed && swipe_phase == kIdle && !sliding()) {
            globals(r).move_phase = kMoveWaiting;
            pressed_x = px;
            pressed_y = py;
            swipe_phase = kPressed;
        }
        // 2. Release.
        if (released && swipe_phase == kPressed) {
            released_x = rx;
            released_y = ry;
            distance_x = std::fabs(pressed_x - released_x);
            distance_y = std::fabs(pressed_y - released_y);
            swipe_phase = kReleased;
        }
        // 3. Snapshot request, or a tap dropped. In the first frame without a
        // slide the spawner may not have placed the last move's tiles yet (it
        // can update after the undo button); the request waits for them, so
        // that the snapshot is the board the player saw.
        if (swipe_phase == kReleased) {
            if (distance_x > kSwipeThreshold || distance_y > kSwipeThreshold) {
                if (!spawn_due()) request_snapshot();
            } else {
                swipe_phase = kIdle;
            }
        }
        // 4. Direction, once the undo button has stored its snapshot.
        if (swipe_phase == kSnapshotStored) {
            if (distance_x >= distance_y) globals(r).move_phase = pressed_x < released_x ? kMoveRight : kMoveLeft;
            else globals(r).move_phase = pressed_y < released_y ? kMoveDown : kMoveUp;
            r.play("snd_skr");
            swipe_phase = kIdle;
        }
    }

    // 5. Resolution: ends with `move_phase` kMoveResolved whether or not anything moved.
    void resolve() {
        Runtime& r = rt();
        const int direction = static_cast<int>(globals(r).move_phase);
        ++last_move_.count;
        last_move_.direction = direction;
        for (int i = 0; i < Cells; ++i) last_move_.before[i] = copy_of(*cells[i]);
        globals(r).score += resolve_move(geo_, cells, direction, *this,
                                [this](int from, int to, int d, int moved) { start_slide(from, to, d, moved); });
        if (sliding()) request_spawn();
        globals(r).move_phase = kMoveResolved;
    }

    const BoardGeometry& geo_;
    resolved_move last_move_;
};

}  // namespace tf
