// lamp-sim: the second game on the headless backend.
#include "platform/headless/simulate.hpp"
#include "tests/second_game/lamp.hpp"

int main(int argc, char** argv) { return tf::simulate(tf::second::game(), argc, argv); }
