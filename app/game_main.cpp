// twofold: the game on the desktop.
#include "app/twofold_game.hpp"
#include "platform/sdl/desktop.hpp"

int main(int argc, char** argv) { return tf::sdl::play(tf::twofold_game(), argc, argv); }
