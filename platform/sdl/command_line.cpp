/*
 * Parses the program's arguments into one action and answers those that need no game: help and
 * version text go to stdout, a mistake to stderr. answer_command_line ties the steps together and
 * yields an exit status, or nothing when the game should go on and start. The parser itself prints
 * nothing and touches no global state, so it can be called on its own to get the record file,
 * which the answer does not carry.
 */
#include "platform/sdl/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/sdl/version.hpp"

namespace tf::sdl {

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine cl;
    // Help and version are only noted here and decided after the loop, so a mistake anywhere wins:
    // "--help --bogus" reports the unknown option.
    bool help = false, version = false, options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!options_end && a == "--record") {
            // An empty file name counts as missing. Any other next argument is taken as the file,
            // even one that looks like an option: "--record --help" records to a file named
            // "--help". When repeated, the last file wins.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                cl.action = CommandLine::Action::mistake;
                cl.mistake = "--record needs a file";
                return cl;
            }
            cl.record = args[++i];
        } else if (!options_end && a == "--") {
            // A lone "--" is accepted, but whatever follows it, even a known option, ends in the
            // last branch as an unexpected argument.
            options_end = true;
        } else if (!options_end && (a == "--help" || a == "-h")) {
            help = true;
        } else if (!options_end && a == "--version") {
            version = true;
        } else {
            cl.action = CommandLine::Action::mistake;
            // The size test keeps a[0] off an empty argument and makes a bare "-" an unexpected
            // argument, not an unknown option.
            cl.mistake = !options_end && a.size() > 1 && a[0] == '-'
                             ? "unknown option '" + std::string(a) + "'"
                             : "unexpected argument '" + std::string(a) + "' (the game takes no files)";
            return cl;
        }
    }
    // Help wins over version, whichever came first.
    if (help) cl.action = CommandLine::Action::help;
    else if (version) cl.action = CommandLine::Action::version;
    return cl;
}

std::string help_text(const GameDescription& game) {
    // The prefix is joined to the names as it is, so it must bring its own separator, as in
    // "TWOFOLD_".
    const std::string prefix(game.variable_prefix);
    // Each variable and its lines, the lines set in one column after the longest name.
    const std::pair<std::string, std::vector<std::string>> vars[] = {
        {"XDG_DATA_HOME", {"the folder that holds the progress folder (when unset,", "empty or relative: ~/.local/share)"}},
        {prefix + "ASSETS", {"an asset folder to use in place of the installed one"}},
        {prefix + "SEED",
         {"a whole number from 0 to 18446744073709551615: the seed", "of every random choice, so that two runs play alike"}},
        {prefix + "WINDOW", {"WIDTHxHEIGHT: the window's first size in pixels"}},
    };
    // As the longest name sets the width, the unsigned width - name.size() below cannot wrap. With
    // "TWOFOLD_" the width is 14: XDG_DATA_HOME (13) gets one space of padding, and continuation
    // lines start their text after 18 spaces.
    std::size_t width = 0;
    for (const auto& [name, lines] : vars) width = std::max(width, name.size());
    std::string text = "Usage: " + std::string(game.program) + " [OPTION]\n" + std::string(game.summary) +
                       "\n"
                       "Options:\n"
                       "  -h, --help         show this help and exit\n"
                       "      --version      show the version and exit\n"
                       "      --record FILE  write this run's replay to FILE too (the newest\n"
                       "                     three are kept in the progress folder's replays/)\n"
                       "\n"
                       "Environment:\n";
    for (const auto& [name, lines] : vars) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += "  " + (i ? std::string(width, ' ') : name + std::string(width - name.size(), ' ')) + "  " + lines[i] + "\n";
    }
    std::string files;
    for (std::string_view f : game.settings_files) files += (files.empty() ? "" : ", ") + std::string(f);
    return text + "\nProgress (" + std::string(game.progress) + ")\nis kept in $XDG_DATA_HOME/" +
           std::string(game.save_folder) + "/ (" + files + ").\n";
}

std::string version_text(const GameDescription& game) {
    return std::string(game.program) + " " + kVersion + "\n" + std::string(game.licence) + "\n";
}

// An empty result means play; otherwise the value is the exit status, 0 for help or version and 2
// for a mistake.
std::optional<int> answer_command_line(const GameDescription& game, int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const CommandLine cl = parse_command_line(args);
    switch (cl.action) {
        case CommandLine::Action::play: return std::nullopt;
        case CommandLine::Action::help: std::fputs(help_text(game).c_str(), stdout); return 0;
        case CommandLine::Action::version: std::fputs(version_text(game).c_str(), stdout); return 0;
        case CommandLine::Action::mistake: {
            // Copied into a string because %s needs a terminated C string.
            const std::string program(game.program);
            std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), cl.mistake.c_str(),
                         program.c_str());
            return 2;
        }
    }
    // Reached only if the action holds none of the four values, since each case returns.
    return 2;
}

}  // namespace tf::sdl
