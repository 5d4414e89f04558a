// The desktop game's command line. It takes no operands: --help and
// --version print and end the program before SDL starts, so they work
// without a display; --record FILE names where this run's replay goes;
// anything else is a mistake, said on stderr with status 2 (the usual
// status for a misused command).
//
//   if (auto status = tf::sdl::answer_command_line(game, argc, argv)) return *status;
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game.hpp"

namespace tf::sdl {

struct CommandLine {
    enum class Action { play, help, version, mistake };
    Action action = Action::play;
    std::string mistake;  // "unknown option '--x'" when action is mistake
    std::string record;   // --record FILE: where the run's replay is written as well
};

// The arguments after the program's name. A mistake anywhere wins over
// --help and --version, as with the usual command-line tools.
CommandLine parse_command_line(const std::vector<std::string_view>& args);

// "Usage: twofold [OPTION]" and what the game is, its options, the
// environment variables it reads and where it keeps the player's progress,
// all from the game's description.
std::string help_text(const GameDescription& game);
// "twofold VERSION" and the licence.
std::string version_text(const GameDescription& game);

// Parses argv; for --help or --version prints on stdout and returns 0, for a
// mistake prints it and a hint on stderr and returns 2; nothing when the game
// is to be played.
std::optional<int> answer_command_line(const GameDescription& game, int argc, const char* const* argv);

}  // namespace tf::sdl
