// The command line's parsing; the binary's answers (no display, exit status)
// are in game_test.cpp.
#include <gtest/gtest.h>

#include "app/twofold_game.hpp"
#include "platform/sdl/command_line.hpp"

namespace {

using tf::sdl::CommandLine;
using tf::sdl::parse_command_line;
using Action = CommandLine::Action;

// Every row goes through the same parser, and the checks are EXPECTs, so one failing row does not
// hide the rows after it.
TEST(CommandLine, EachArgumentListGetsItsAction) {
    struct Case {
        std::vector<std::string_view> args;
        Action want;
        // Empty for the rows that are not mistakes, and compared for those too: an accepted list
        // must leave no message behind.
        std::string mistake;
    };
    // The rows fix which answer wins: help beats version even when it comes second, and an unknown
    // option beats a help asked for before it. After "--" nothing is an option any more, so
    // "--help" there is a stray argument. Short letters are not split: "-hV" is reported whole. An
    // empty file name after --record counts as no file.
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
        {{"--record", "run.replay"}, Action::play, ""},
        {{"--record"}, Action::mistake, "--record needs a file"},
        {{"--record", ""}, Action::mistake, "--record needs a file"},
        {{"--", "--record", "x"}, Action::mistake, "unexpected argument '--record' (the game takes no files)"},
    };
    for (const Case& c : cases) {
        // The row's arguments joined, such as "--version --help ", so that a failure names the
        // list it came from.
        std::string shown;
        for (auto a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const CommandLine got = parse_command_line(c.args);
        EXPECT_EQ(got.action, c.want);
        EXPECT_EQ(got.mistake, c.mistake);
        // Of the rows above, only --record with run.replay has two arguments and plays; another
        // such row would have to record to the same name or change this condition.
        if (c.args.size() == 2 && c.want == Action::play) {
            EXPECT_EQ(got.record, "run.replay");
        }
    }
}

// Twofold's help, from its description.
TEST(CommandLine, TwofoldsHelpComesFromItsDescription) {
    // Compared whole, so a changed word, wrap or column fails here. The descriptions start at
    // column 18: two spaces, the 14 letters of TWOFOLD_ASSETS, two more.
    EXPECT_EQ(tf::sdl::help_text(tf::twofold_game()),
              "Usage: twofold [OPTION]\n"
              "A puzzle game of sliding and merging number tiles. Swipe across the board\n"
              "or press an arrow key: every tile slides as far as it can that way, and two\n"
              "equal tiles that meet merge into their sum.\n"
              "\n"
              "Options:\n"
              "  -h, --help         show this help and exit\n"
              "      --version      show the version and exit\n"
              "      --record FILE  write this run's replay to FILE too (the newest\n"
              "                     three are kept in the progress folder's replays/)\n"
              "\n"
              "Environment:\n"
              "  XDG_DATA_HOME   the folder that holds the progress folder (when unset,\n"
              "                  empty or relative: ~/.local/share)\n"
              "  TWOFOLD_ASSETS  an asset folder to use in place of the installed one\n"
              "  TWOFOLD_SEED    a whole number from 0 to 18446744073709551615: the seed\n"
              "                  of every random choice, so that two runs play alike\n"
              "  TWOFOLD_WINDOW  WIDTHxHEIGHT: the window's first size in pixels\n"
              "\n"
              "Progress (the board chosen last, best scores and coins, the chosen music)\n"
              "is kept in $XDG_DATA_HOME/Twofold/twofold/ (type.ini, top.ini, music.ini).\n");
    // A search backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the version after it free.
    EXPECT_EQ(tf::sdl::version_text(tf::twofold_game()).rfind("twofold ", 0), 0u);
}

// Another game's help names its own command, variables, folder and files,
// and nothing of Twofold's.
TEST(CommandLine, AnotherGamesHelpNamesOnlyItsOwn) {
    constexpr std::string_view files[] = {"taps.ini"};
    tf::GameDescription game;
    game.name = "Pebbles";
    game.program = "pebbles";
    game.save_folder = "pebbles";
    // Longer than Twofold's on purpose of the layout check: PEBBLES_LONGER_ASSETS has 21 letters,
    // so the descriptions move to column 25 and XDG_DATA_HOME, with 13, is followed by 10 spaces.
    game.variable_prefix = "PEBBLES_LONGER_";
    game.summary = "Tap the pebble.\n";
    game.progress = "the taps";
    game.settings_files = files;
    game.licence = "MIT";
    const std::string help = tf::sdl::help_text(game);
    // The line breaks inside these pieces tie each one to the start of its line, so the padding is
    // checked along with the words.
    for (const char* word : {"Usage: pebbles [OPTION]\nTap the pebble.\n", "\n  PEBBLES_LONGER_ASSETS  an asset",
                             "\n  PEBBLES_LONGER_SEED    a whole", "\n  XDG_DATA_HOME          the folder",
                             "\n                         empty or relative", "\n  PEBBLES_LONGER_WINDOW  WIDTHxHEIGHT",
                             "(the taps)\nis kept in $XDG_DATA_HOME/pebbles/ (taps.ini).\n"})
        EXPECT_NE(help.find(word), std::string::npos) << word << " in\n" << help;
    // The search minds case, hence three spellings of the one name.
    for (const char* word : {"twofold", "Twofold", "TWOFOLD", "type.ini", "board"})
        EXPECT_EQ(help.find(word), std::string::npos) << word << " in\n" << help;
    EXPECT_EQ(tf::sdl::version_text(game).rfind("pebbles ", 0), 0u);
    // The line breaks on both sides require the licence to have a line to itself.
    EXPECT_NE(tf::sdl::version_text(game).find("\nMIT\n"), std::string::npos);
}

}  // namespace
