// A game's simulator program, whole: its options (seed, settings folder,
// asset folder, first screen, frames, input script, trace) and its run.
//
//   int main(int argc, char** argv) { return tf::simulate(tf::twofold_game(), argc, argv); }
#pragma once

#include "engine/game.hpp"

namespace tf {

// The exit status: 0, 1 when the output could not be written, 2 for a
// mistaken command line.
int simulate(const GameDescription& game, int argc, char** argv);

}  // namespace tf
