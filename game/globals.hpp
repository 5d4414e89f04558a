// The game's globals: one struct the game defines and the runtime holds for
// it (`globals(rt)`); they survive screen changes. A new global is a line
// here and a line in `fields`, nothing in the engine.
#pragma once

#include "engine/runtime.hpp"

namespace tf {

struct Globals : GameState {
    double score = 0;               // the running board's score
    double move_phase = 0;          // kMoveWaiting, a direction 1..4 while a move resolves, or kMoveResolved
    double challenge_level = 0;     // challenge level of the running 4x4 board, 0 none
    double music_started = 0;       // 1 once a background track has been started in this run
    double custom_size = 0;         // menu's custom choice: board size (always 1)
    double custom_walls = 0;        // menu's custom choice: blocked cells 0..4
    double custom_extra_tiles = 0;  // menu's custom choice: extra tiles per spawn 0..4
    double max_extra_tiles = 0;     // most extra tiles the 4x4 spawner adds to a spawn

    // Every global by its trace name (the design's, which traces, replays
    // and scripts speak), for the simulator's trace and test messages.
    void fields(FieldVisitor& v) override {
        v.field("nmb", score);
        v.field("pnt", move_phase);
        v.field("play", challenge_level);
        v.field("sound", music_started);
        v.field("type", custom_size);
        v.field("type1", custom_walls);
        v.field("type2", custom_extra_tiles);
        v.field("word", max_extra_tiles);
    }
};

// The game's globals in the runtime that runs it.
inline Globals& globals(const Runtime& rt) { return rt.state<Globals>(); }

// Codes of the move phase (`move_phase`, traced as `pnt`) besides the directions 1..4
// (board/geometry.hpp) it holds while a move is resolved.
inline constexpr double kMoveWaiting = 10;   // no move under way
inline constexpr double kMoveResolved = 12;  // a move resolved, or the board ended

}  // namespace tf
