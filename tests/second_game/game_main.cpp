// lamp: the second game on the desktop.
#include "platform/sdl/desktop.hpp"
#include "tests/second_game/lamp.hpp"

int main(int argc, char** argv) { return tf::sdl::play(tf::second::game(), argc, argv); }
