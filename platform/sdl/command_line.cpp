/*
 * Turns the program's arguments into one action and carries it out. answer_command_line() views
 * argv as strings, parse_command_line() reduces them to a CommandLine, and the switch on its
 * action prints a text built here or the mistake. The views point into argv, but the mistake is a
 * string of its own, so the result does not depend on the arguments' lifetime.
 */
#include "platform/sdl/command_line.hpp"

#include <cstdio>

#include "platform/sdl/version.hpp"

namespace tf::sdl {

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine cl;
    bool help = false, version = false, options_end = false;
    for (std::string_view a : args) {
        // Only the first "--" is taken as the end of options; a second one falls through to the
        // mistake branch.
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && (a == "--help" || a == "-h")) {
            // Only noted, so that the arguments after it are still examined: "--help x" is a
            // mistake.
            help = true;
        } else if (!options_end && a == "--version") {
            version = true;
        } else {
            cl.action = CommandLine::Action::mistake;
            // The size test keeps a[0] off an empty argument and makes a lone "-" an argument
            // rather than an option. After "--" nothing is an option, so "-- --help" gives
            // "unexpected argument '--help'".
            cl.mistake = !options_end && a.size() > 1 && a[0] == '-'
                             ? "unknown option '" + std::string(a) + "'"
                             : "unexpected argument '" + std::string(a) + "' (the game takes no files)";
            return cl;
        }
    }
    // Help wins over version in either order. With neither, as for no arguments or "--" alone, the
    // action stays play.
    if (help) cl.action = CommandLine::Action::help;
    else if (version) cl.action = CommandLine::Action::version;
    return cl;
}

// Written by hand: an option added to parse_command_line() needs its line here too.
std::string help_text() {
    return "Usage: twofold [OPTION]\n"
           "A puzzle game of sliding and merging number tiles. Swipe across the board\n"
           "or press an arrow key: every tile slides as far as it can that way, and two\n"
           "equal tiles that meet merge into their sum.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Environment:\n"
           "  XDG_DATA_HOME   the folder that holds the progress folder (when unset,\n"
           "                  empty or relative: ~/.local/share)\n"
           "  TWOFOLD_ASSETS  an asset folder to use in place of the installed one\n"
           "  TWOFOLD_SEED    a whole number from 0 to 18446744073709551615: the seed\n"
           "                  of every board, so that two runs deal the same tiles\n"
           "  TWOFOLD_WINDOW  WIDTHxHEIGHT: the window's first size in pixels\n"
           "\n"
           "Progress (the board chosen last, best scores and coins, the chosen music)\n"
           "is kept in $XDG_DATA_HOME/Twofold/twofold/ (type.ini, top.ini, music.ini).\n";
}

std::string version_text() {
    return std::string("twofold ") + kVersion +
           "\n"
           "The code is under the MIT licence, the images and sounds under CC0 1.0.\n";
}

std::optional<int> answer_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const CommandLine cl = parse_command_line(args);
    switch (cl.action) {
        case CommandLine::Action::play: return std::nullopt;
        case CommandLine::Action::help: std::fputs(help_text().c_str(), stdout); return 0;
        case CommandLine::Action::version: std::fputs(version_text().c_str(), stdout); return 0;
        case CommandLine::Action::mistake:
            // The mistake quotes what the user typed, so it is passed as an argument to %s, where
            // a percent sign in it prints as it is.
            std::fprintf(stderr, "twofold: %s\nTry 'twofold --help' for more information.\n", cl.mistake.c_str());
            return 2;
    }
    return 2;
}

}  // namespace tf::sdl
