// The game's globals: one struct the game defines and the runtime holds for
// it (`globals(rt)`); they survive screen changes. A new global is a line
// here and a line in `fields`, nothing in the engine.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

struct Globals : GameState {
    double nmb = 0;    // the score
    double pnt = 0;    // move-phase signal: kPntWaiting, a direction 1..4, or kPntResolved
    double play = 0;   // challenge level of the running 4x4 board, 0 none
    double sound = 0;  // 1 once a background track has been started in this run
    double type = 0;   // menu's custom choice: board size (always 1)
    double type1 = 0;  // menu's custom choice: blocked cells 0..4
    double type2 = 0;  // menu's custom choice: extra tiles per spawn 0..4
    double word = 0;   // most extra tiles the 4x4 spawner adds to a spawn

    // Every global by name, for the simulator's trace and test messages.
    void fields(FieldVisitor& v) override {
        v.field("nmb", nmb);
        v.field("pnt", pnt);
        v.field("play", play);
        v.field("sound", sound);
        v.field("type", type);
        v.field("type1", type1);
        v.field("type2", type2);
        v.field("word", word);
    }
};

// The game's globals in the runtime that runs it.
inline Globals& globals(const Runtime& rt) { return rt.state<Globals>(); }

// Codes of the move-phase signal `pnt` besides the directions 1..4
// (board/geometry.hpp) it holds while a move is resolved.
inline constexpr double kPntWaiting = 10;   // no move under way
inline constexpr double kPntResolved = 12;  // a move resolved, or the board ended

}  // namespace tf
