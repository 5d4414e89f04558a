// twofold: the game on the desktop.
#include "platform/sdl/desktop.hpp"
#include "app/screens.hpp"

int main() {
    auto desktop = tf::sdl::Desktop::open();
    if (!desktop) return 1;
    tf::Runtime rt(desktop->services());
    tf::start_game(rt);
    desktop->run(rt);
    return 0;
}
