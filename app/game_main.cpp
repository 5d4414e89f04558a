// twofold: the game on the desktop.
#include <cstdio>
#include <cstdlib>

#include "platform/common/clock_seed.hpp"
#include "platform/sdl/command_line.hpp"
#include "platform/sdl/desktop.hpp"
#include "app/screens.hpp"
#include "game/canvas.hpp"
#include "game/fonts.hpp"
#include "game/scales.hpp"

#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    // Before anything of SDL: --help and --version need no display.
    if (auto status = tf::sdl::answer_command_line(argc, argv)) return *status;
    // Read once, here: a value that is no seed is a mistake like a wrong argument.
    const tf::common::SeedChoice seed = tf::common::seed_choice(std::getenv("TWOFOLD_SEED"));
    if (!seed.mistake.empty()) {
        std::fprintf(stderr, "twofold: %s\nTry 'twofold --help' for more information.\n", seed.mistake.c_str());
        return 2;
    }
    std::vector<std::pair<std::string, double>> scales;
    for (const tf::DrawnScale& d : tf::kDrawnScales) scales.emplace_back(std::string(d.sprite), d.scale);
    auto desktop = tf::sdl::Desktop::open({.canvas = tf::kCanvas, .fonts = tf::kFontNames, .scales = std::move(scales)});
    if (!desktop) return 1;
    tf::Runtime rt(desktop->services(seed.fixed));
    tf::start_game(rt);
    return desktop->run(rt) ? 0 : 1;
}
