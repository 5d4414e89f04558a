// twofold-sim: Twofold on the headless backend (platform/headless/simulate.hpp).
#include "app/twofold_game.hpp"
#include "platform/headless/simulate.hpp"

int main(int argc, char** argv) { return tf::simulate(tf::twofold_game(), argc, argv); }
