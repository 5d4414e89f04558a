// What a game hands every backend, in one value: who it is, what it draws
// on, and how it starts. The game fills one in (Twofold's is
// app/twofold_game.cpp) and each program passes it to its backend:
//
//   int main(int argc, char** argv) { return tf::sdl::play(tf::twofold_game(), argc, argv); }
//
// The backends carry no game of their own: the window's title, the
// application id, the save folder and its lock, the environment variables
// and the --help text all come from here.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/frame.hpp"

namespace tf {

class Runtime;

// An image the game draws at an even scale other than 1 (a desktop
// rasterises these ahead, so no screen's first frame waits for one).
struct DrawnScale {
    std::string_view sprite;
    double scale;
};

// What a screen reader hears of the game (the web page's live region),
// worded by the game from its own state: after every update, the sentence
// of what just happened; and, on request, the board read row by row.
class Speech {
public:
    virtual ~Speech() = default;
    // What to say after this update: "" when nothing new happened.
    virtual std::string after_update(const Runtime& rt) = 0;
    // The board, row by row; "" on a screen without one.
    virtual std::string read_board(const Runtime& rt) const = 0;
};

// A screen as the web page's live region names it as it opens, and whether
// its score follows ("4 by 4 board, score 12"; on such a screen the page
// also offers to read the board aloud).
struct SpokenScreen {
    std::string_view screen;
    std::string_view name;
    bool with_score = false;
};

struct GameDescription {
    // --- who the game is -------------------------------------------------
    std::string_view name;            // shown to the player: the window's title, message boxes
    std::string_view program;         // the command: usage lines, the start of every message
    std::string_view application_id;  // reverse-DNS id: the window's class, the desktop entry's name
    // The game's folder under the player's data folder (one or more names,
    // '/' between them); its lock keeps a second copy of this game out, and
    // only of this game.
    std::string_view save_folder;
    std::string_view variable_prefix;  // of its environment variables: PREFIX + "SEED", "ASSETS", ...
    std::string_view icon;             // the window's icon, a file of the asset folder

    // --- what --help says ------------------------------------------------
    std::string_view summary;  // what the game is, a few lines ending in '\n'
    std::string_view progress;  // what its settings files keep, e.g. "best scores"
    std::span<const std::string_view> settings_files;  // their names in the save folder
    std::string_view licence;  // --version's lines after the first

    // --- what it draws ---------------------------------------------------
    Canvas canvas;                             // letterboxed into the window
    std::span<const std::string_view> fonts;   // the fonts it selects: the font manifest must hold each
    std::span<const DrawnScale> scales;        // the even scales other than 1 it draws images at

    // --- what its web page says ------------------------------------------
    // The live region's words as a screen opens: a screen not listed is
    // said by its own name, without the score.
    std::span<const SpokenScreen> spoken_screens;
    std::string_view score_word = "score";  // said before the score's number
    // Written into the page as the site is laid out (tools/web_page.py), so
    // that its first paint has them (its title and splash are `name`).
    std::string_view tagline;  // one line of what the game is: the page's and the web manifest's description
    std::string_view read_aloud;    // the button that reads the board aloud (Speech::read_board); "" without speech
    std::string_view upright_hint;  // beside the game on a touch screen held sideways
    // Sounds fetched as soon as the page may play sound, so that the first
    // tap's sound (a click) plays at once.
    std::span<const std::string_view> ready_sounds;

    // --- how it runs -----------------------------------------------------
    void (*start)(Runtime&) = nullptr;  // registers the screens and opens the first
    // Every screen, the first one first: a simulator's run may begin on any
    // other, through start_on, which registers the screens and opens that
    // one as a run that came from the first would find it.
    std::span<const std::string_view> screens;
    void (*start_on)(Runtime&, std::string_view screen) = nullptr;
    // The number the web page's live region reads out beside the screen's
    // name (the score); none: the screen's name alone.
    double (*score)(const Runtime&) = nullptr;
    // A speaker for one run (none: the page says the screen and score alone,
    // and the score only as it changes).
    std::unique_ptr<Speech> (*speech)() = nullptr;
    // The rules' number, raised by a change after which the same seeds and
    // input play another game (the simulator's golden traces differ): a
    // replay recorded under other rules is refused, not played astray.
    int rules = 1;
};

}  // namespace tf
