/*
 * Turns a board's state into sentences, after each update and on request. twofold_speaker finds
 * the board controller on the current screen and hands it to the board_words of its size, which
 * spots a new move by a change in the controller's move count. That move is run again on copies to
 * word its merges, and the words wait until the tiles stop, when the new tiles can be read off the
 * board. after_update keeps state between calls and so tells changes; read_board uses none of it
 * and words the board as it stands.
 */
#include "app/speech.hpp"

#include <array>
#include <string>

#include "board/line.hpp"
#include "board3/control.hpp"
#include "board4/control.hpp"
#include "challenge/levels.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "game/screens.hpp"
#include "score/game_over.hpp"

namespace tf {
namespace {

std::string number(double v) { return value_text(v); }

// Cells are numbered row by row from 0, the spoken places from 1: cell 6 of a board 4 wide is row
// 6 / 4 + 1 = 2, column 6 % 4 + 1 = 3.
std::string place(int i, int side) {
    return "row " + std::to_string(i / side + 1) + ", column " + std::to_string(i % side + 1);
}

const char* direction_word(int d) {
    switch (d) {
        case kMoveRight: return "right";
        case kMoveLeft: return "left";
        case kMoveUp: return "up";
        default: return "down";
    }
}

std::string score_words(const Runtime& rt) { return "Score " + number(globals(rt).score) + "."; }

// One board's words; `Board` is the 4x4 or the 3x3 controller.
template <class Board>
struct board_words {
    static constexpr int Cells = Board::kCells;
    static constexpr int Side = Cells == 16 ? 4 : 3;

    int seen = 0;           // moves of this board already told
    bool waiting = false;   // a move slid: its new tiles are told once placed
    std::string told;       // the waiting move's words so far
    std::array<bool, Cells> held_after{};  // cells holding a tile once the slides end

    // The move resolved last, run again on copies of the cells as they were:
    // a cell that two tiles end on is a merge; the sliding tells where each
    // tile ends.
    void start(const Board& b, const Runtime& rt, std::string& out) {
        const auto& m = b.last_move();
        std::array<cell_copy, Cells> copy = m.before;
        std::array<cell_copy*, Cells> at{};
        for (int i = 0; i < Cells; ++i) at[i] = &copy[i];
        std::array<int, Cells> arrived{};
        std::array<bool, Cells> left{};
        line_book book;
        bool moved = false;
        // Each call is taken as a tile leaving `from` and ending on `to`. If none comes, the move
        // is told at once and nothing is left waiting.
        resolve_move(b.geometry(), at, m.direction, book, [&](int from, int to, int, int) {
            moved = true;
            left[from] = true;
            ++arrived[to];
        });
        if (!moved) {
            out += "Nothing moved. " + score_words(rt);
            return;
        }
        told = std::string("Moved ") + direction_word(m.direction) + ".";
        for (int i = 0; i < Cells; ++i) {
            const bool stayed = m.before[i].occupied == 1 && !left[i];
            held_after[i] = stayed || arrived[i] > 0;
            // A tile that stayed counts beside those that arrived. With 2, 2 at the start of a row
            // moved left, cell 0 keeps its tile and one arrives, which makes two; the copy then
            // holds 4, and half of it names each partner: "2 and 2 merged into 4".
            if (arrived[i] + (stayed ? 1 : 0) == 2)
                told += " " + number(copy[i].value / 2) + " and " + number(copy[i].value / 2) + " merged into " +
                        number(copy[i].value) + " at " + place(i, Side) + ".";
        }
        waiting = true;
    }

    // Once the move is over: the tiles that were not there when it resolved.
    void finish(const Board& b, const Runtime& rt, std::string& out) {
        // held_after comes from the slides alone, so an occupied cell it lacks holds a tile placed
        // since.
        for (int i = 0; i < Cells; ++i)
            if (b.cells[i]->occupied == 1 && !held_after[i])
                told += " New " + number(b.cells[i]->value) + " at " + place(i, Side) + ".";
        out += told + " " + score_words(rt);
        told.clear();
        waiting = false;
    }

    void update(const Board& b, const Runtime& rt, std::string& out) {
        if (b.last_move().count != seen) {
            seen = b.last_move().count;
            if (waiting) finish(b, rt, out);  // never left waiting by the next move
            start(b, rt, out);
        }
        // Also reached in the call that ran start, so a move whose slides are already over is told
        // without waiting for another update.
        if (waiting && !b.moving()) finish(b, rt, out);
    }

    static std::string read(const Board& b, const Runtime& rt) {
        std::string out;
        for (int row = 0; row < Side; ++row) {
            out += (row ? " Row " : "Row ") + std::to_string(row + 1) + ":";
            for (int col = 0; col < Side; ++col) {
                const auto& c = *b.cells[row * Side + col];
                std::string word = c.occupied == 1 ? number(c.value) : "empty";
                // Compiled only for a board whose cells have a `wall` member. "wall" replaces the
                // cell's content, while a frozen cell keeps it, as in "frozen 8".
                if constexpr (requires { c.wall; }) {
                    if (c.wall == square::kBlocked) word = "wall";
                    else if (c.wall == square::kFrozen) word = "frozen " + word;
                }
                out += (col ? ", " : " ") + word;
            }
            out += ".";
        }
        return out + " " + score_words(rt);
    }
};

class twofold_speaker final : public Speech {
public:
    std::string after_update(const Runtime& rt) override {
        std::string out;
        // State must not cross screens: a half-told move is dropped, and the next board is
        // announced afresh.
        if (rt.screen() != screen_) {
            screen_ = rt.screen();
            four_ = {};
            three_ = {};
            over_ = false;
            opened_ = false;
        }
        const control* b4 = rt.first<control>();
        const game3_control* b3 = rt.first<game3_control>();
        // A board is told once its set-up has run (its cells exist).
        if (!opened_ && (b4 || b3)) {
            opened_ = true;
            // Moves counted before the announcement are taken as told; with `seen` left at 0,
            // update would report an old one as new.
            if (b4) four_.seen = b4->last_move().count;
            if (b3) three_.seen = b3->last_move().count;
            out = b4 ? "4 by 4 board" : "3 by 3 board";
            if (const Level* l = b4 ? find_level(challenge_level(globals(rt).challenge_level)) : nullptr)
                out += ", " + std::string(l->title) + " challenge";
            out += ". " + score_words(rt);
        }
        auto add = [&out](std::string words) {
            if (words.empty()) return;
            if (!out.empty()) out += " ";
            out += words;
        };
        std::string moved;
        if (b4) four_.update(*b4, rt, moved);
        if (b3) three_.update(*b3, rt, moved);
        add(moved);
        const bool over = rt.exists<game4_ui>();
        // Spoken on the update that first finds the panel, not on each one while it stays up.
        if (over && !over_) add("Game over. " + score_words(rt));
        over_ = over;
        return out;
    }

    std::string read_board(const Runtime& rt) const override {
        if (const control* b = rt.first<control>()) return board_words<control>::read(*b, rt);
        if (const game3_control* b = rt.first<game3_control>()) return board_words<game3_control>::read(*b, rt);
        return {};
    }

private:
    std::string screen_;
    bool opened_ = false;
    bool over_ = false;
    board_words<control> four_;
    board_words<game3_control> three_;
};

}  // namespace

std::unique_ptr<Speech> twofold_speech() { return std::make_unique<twofold_speaker>(); }

}  // namespace tf
