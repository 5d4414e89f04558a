/*
 * Builds the game's description in two steps. The fixed entries sit in the compile-time constant
 * kTwofold, while the screen names come from a function called at run time. twofold_game() joins
 * the two on its first call and hands out that same object from then on.
 */
#include "app/twofold_game.hpp"

#include <string_view>

#include "app/screens.hpp"
#include "app/speech.hpp"
#include "game/canvas.hpp"
#include "game/fonts.hpp"
#include "game/globals.hpp"
#include "game/scales.hpp"
#include "game/screens.hpp"
#include "store/game_files.hpp"

namespace tf {
namespace {

constexpr std::string_view kSettingsFiles[] = {kBoardFile, kTopFile, kMusicFile};
constexpr std::string_view kClicks[] = {"snd_skr", "snd_skr1"};
// The board labels match the words twofold_speaker opens a board with, but the two are kept
// separately, so rewording one leaves the other as it was.
constexpr SpokenScreen kSpokenScreens[] = {
    {kStartScreen, "Starting"},
    {kMenuScreen, "Menu"},
    {kBoard3Screen, "3 by 3 board", true},
    {kBoard4Screen, "4 by 4 board", true},
};

// Designated initialisers must follow the order in which GameDescription declares its members, so
// a new entry goes in at its declared place.
constexpr GameDescription kTwofold{
    .name = "Twofold",
    .program = "twofold",
    .application_id = "dev.twofold.Twofold",
    .save_folder = "Twofold/twofold",
    .variable_prefix = "TWOFOLD_",
    .icon = "icon.svg",
    .summary = "A puzzle game of sliding and merging number tiles. Swipe across the board\n"
               "or press an arrow key: every tile slides as far as it can that way, and two\n"
               "equal tiles that meet merge into their sum.\n",
    .progress = "the board chosen last, best scores and coins, the chosen music",
    .settings_files = kSettingsFiles,
    // The three licences by name and SPDX id (tests/package/licences.py looks for each).
    .licence = "The code is under the MIT licence (MIT), the images and sounds under CC0 1.0\n"
               "(CC0-1.0); the letters and digits in the images are DejaVu Sans Bold outlines,\n"
               "under the Bitstream Vera licence (Bitstream-Vera).",
    .canvas = kCanvas,
    .fonts = kFontNames,
    .scales = kDrawnScales,
    .spoken_screens = kSpokenScreens,
    .tagline = "Slide numbered tiles and merge equal ones.",
    .read_aloud = "Read the board",
    .upright_hint = "Turn the screen upright for a larger board",
    .ready_sounds = kClicks,
    .start = start_game,
    .screens = {},  // the screen table's, below
    .start_on = start_game_on,
    .score = [](const Runtime& rt) { return globals(rt).score; },
    .speech = twofold_speech,
};

}  // namespace

const GameDescription& twofold_game() {
    static const GameDescription game = [] {
        GameDescription g = kTwofold;
        // Set on the copy alone: kTwofold keeps its empty list, so code that needs the screens
        // must go through twofold_game().
        g.screens = screen_names();
        return g;
    }();
    return game;
}

}  // namespace tf
