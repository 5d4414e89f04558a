// twofold: the game on the desktop.
#include "platform/sdl/command_line.hpp"
#include "platform/sdl/desktop.hpp"
#include "app/screens.hpp"
#include "game/fonts.hpp"

int main(int argc, char** argv) {
    // Before anything of SDL: --help and --version need no display.
    if (auto status = tf::sdl::answer_command_line(argc, argv)) return *status;
    auto desktop = tf::sdl::Desktop::open(tf::kFontNames);
    if (!desktop) return 1;
    tf::Runtime rt(desktop->services());
    tf::start_game(rt);
    desktop->run(rt);
    return 0;
}
