// The command line's parsing; the binary's answers (no display, exit status)
// are in game_test.cpp.
#include <gtest/gtest.h>

#include "platform/sdl/command_line.hpp"

namespace {

using tf::sdl::CommandLine;
using tf::sdl::parse_command_line;
using Action = CommandLine::Action;

// Feeds argument lists, without the program's name, to the parser and compares the action and the
// exact mistake text, then searches the help text for the words a player needs. An empty mistake
// goes with each action other than `mistake`.
TEST(CommandLine, EachArgumentListGetsItsAction) {
    struct Case {
        std::vector<std::string_view> args;
        Action want;
        std::string mistake;
    };
    // Help wins over version, and a mistake wins over both even when it comes later, as in --help
    // --bogus. Short options cannot be joined, "--" ends the options so that a --help after it is
    // a plain argument, and so is a lone "-".
    const Case cases[] = {
        {{}, Action::play, ""},
        {{"--"}, Action::play, ""},
        {{"--help"}, Action::help, ""},
        {{"-h"}, Action::help, ""},
        {{"--version"}, Action::version, ""},
        {{"--version", "--help"}, Action::help, ""},
        {{"--help", "--bogus"}, Action::mistake, "unknown option '--bogus'"},
        {{"-x"}, Action::mistake, "unknown option '-x'"},
        {{"--help=all"}, Action::mistake, "unknown option '--help=all'"},
        {{"-hV"}, Action::mistake, "unknown option '-hV'"},
        {{"-V"}, Action::mistake, "unknown option '-V'"},
        {{"board.ini"}, Action::mistake, "unexpected argument 'board.ini' (the game takes no files)"},
        {{"-"}, Action::mistake, "unexpected argument '-' (the game takes no files)"},
        {{"--", "--help"}, Action::mistake, "unexpected argument '--help' (the game takes no files)"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const CommandLine got = parse_command_line(c.args);
        EXPECT_EQ(got.action, c.want);
        EXPECT_EQ(got.mistake, c.mistake);
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndVariableTheGameReads) {
    const std::string help = tf::sdl::help_text();
    for (const char* word : {"--help", "--version", "TWOFOLD_ASSETS", "TWOFOLD_SEED", "TWOFOLD_WINDOW", "XDG_DATA_HOME",
                             "Twofold/twofold/", "~/.local/share"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Searching backwards from position 0 can match only at the very start, so this asks for a
    // prefix.
    EXPECT_EQ(help.rfind("Usage: twofold ", 0), 0u);
}

}  // namespace
