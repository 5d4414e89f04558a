// The asset folder of the desktop game and the check that every image, font
// and sound the game needs is there and usable, so that a broken install
// stops with one message instead of running with holes in it.
//
// Start-up reads only the manifests (load_manifests); the files are checked
// as they are first used, off the critical path: each image as it is
// rasterised (rasterise_sprite), the fonts and sounds on a thread of their
// own after the first frame (AssetCheck). load_assets checks everything at
// once, for a start-up that fails anyway and for tests.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/game.hpp"
#include "engine/sprites.hpp"

struct SDL_Surface;

namespace tf::sdl {

struct ResolvedFont {
    std::filesystem::path file;  // the font file fontconfig chose
    double size = 32;            // pixel size in canvas units
};

struct Assets {
    std::filesystem::path dir;
    SpriteBook sprites;
    std::map<std::string, FontInfo, std::less<>> font_list;  // fonts.manifest as written
    // The fonts found and checked (empty until AssetCheck has them).
    std::map<std::string, ResolvedFont, std::less<>> fonts;
    std::vector<std::string> sounds;  // the names in sounds.manifest

    std::filesystem::path sprite_file(std::string_view name) const { return dir / "sprites" / (std::string(name) + ".svg"); }
    std::filesystem::path sound_file(std::string_view name) const { return dir / "sounds" / (std::string(name) + ".ogg"); }
};

// Where the asset folder may be, in the order looked at: the game's
// PREFIX_ASSETS variable ($TWOFOLD_ASSETS) alone when set (tests and tools),
// else the installed place relative to the executable (`data_from_bin`,
// "../share/twofold" for bin/twofold), so that an
// installed tree can be moved as a whole, then "assets" beside the executable
// (the build folder's link to the checkout's assets).
std::vector<std::filesystem::path> asset_dir_candidates(const std::filesystem::path& exe_dir,
                                                        const char* env_assets,
                                                        const std::filesystem::path& data_from_bin);

struct AssetDirChoice {
    std::filesystem::path dir;                  // empty when no candidate holds a sprite manifest
    std::vector<std::filesystem::path> looked;  // every place looked at, in order
};
// The first candidate that holds a sprite manifest. Nothing else is tried:
// a build without its manifest says so instead of quietly using other files.
AssetDirChoice find_asset_dir(const std::vector<std::filesystem::path>& candidates);
// The candidates of this build for the executable's folder, the game (its
// variable, and its program's name under the installed data folder) and the
// environment.
AssetDirChoice find_asset_dir(const std::filesystem::path& exe_dir, const GameDescription& game);

// "no asset folder found (looked for sprites.manifest in: A, B)"
std::string no_asset_dir_message(const AssetDirChoice& choice);

// The font file fontconfig picks for a pattern such as "DejaVu Sans:style=Bold",
// or an empty path when none fits. A pattern naming a family resolves only to
// that family, not to whatever fontconfig would fall back to.
std::filesystem::path match_font(const std::string& pattern);

// Reads the manifests of `dir` into `out` (sprites, font_list, sounds) and
// returns their problems: a manifest missing or malformed, a font the game
// selects (`game_fonts`, named by the game) that is not listed. Touches no
// other file.
std::vector<std::string> load_manifests(const std::filesystem::path& dir, std::span<const std::string_view> game_fonts,
                                        Assets& out);

// A sprite rasterised into memory, not yet a texture.
struct Drawn {
    SDL_Surface* surface = nullptr;  // null: the file could not be rasterised
    int frame_width = 0, width = 0, height = 0;
    // "" when the file is a usable image of the manifest's size, else what
    // is wrong: "missing", "not an image", "120x120, the manifest says
    // 1920x120", "draws nothing".
    std::string problem;
    // The image is one colour throughout: the surface holds that one pixel
    // (the sizes above stay the image's).
    bool uniform = false;
};

// Makes a one-colour image one pixel (a full-screen fade is a few megabytes
// of texture otherwise); anything else stays as it is.
void collapse_uniform(Drawn& d);

// Reads and rasterises one sprite's SVG at `pixel_scale` output pixels per
// canvas unit, all frames side by side, and says whether the file is sound.
// Touches no renderer, so any thread may run it. The one place that turns an
// image file into pixels.
Drawn rasterise_sprite(const std::filesystem::path& file, const SpriteInfo& info, double pixel_scale);

// The item a problem names: "sprites/spr_x.svg" for a missing file, else
// "sprites/spr_x.svg (draws nothing)".
std::string sprite_item(std::string_view name, const std::string& problem);
// "" when the SVG loader (SDL_image, opened at run time) is there; else the
// one item that stands for every image, as none can be read.
std::string image_loader_problem();

// Checks the fonts and sounds of a loaded manifest on a thread of its own:
// each font is found with fontconfig and must draw the ten digits; each
// sound must decode at its start and its end. The fonts come first, since
// the game's text waits for them. Needs TTF_Init; while it runs no other
// thread may open a font.
class AssetCheck {
public:
    AssetCheck() = default;
    ~AssetCheck();
    AssetCheck(const AssetCheck&) = delete;
    AssetCheck& operator=(const AssetCheck&) = delete;

    // Starts the check's thread; with `go`, the thread waits for it before
    // it begins (so that it can be made before the first frame and begin
    // after it).
    void start(const Assets& assets, std::shared_future<void> go = {});
    bool started() const { return thread_.joinable(); }
    // Waits for the check to end (before TTF_Quit).
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    // The fonts found and usable, once they are all checked: waits for that.
    std::map<std::string, ResolvedFont, std::less<>> wait_fonts();
    bool fonts_ready();
    // True once everything is checked; problems() then holds what is wrong.
    bool done();
    std::vector<std::string> problems();

private:
    void run(std::filesystem::path dir, std::map<std::string, FontInfo, std::less<>> list,
             std::vector<std::string> sounds);
    std::mutex mutex_;
    std::condition_variable changed_;
    bool fonts_ready_ = false, done_ = false;
    std::map<std::string, ResolvedFont, std::less<>> fonts_;
    std::vector<std::string> problems_;
    std::thread thread_;
};

// Loads the manifests of `dir` and checks every file they and the game need:
// every sprite rasterises to a visible image of its manifest size, every sound
// decodes at its start and its end, every font draws the ten digits, and every
// font the game selects (`game_fonts`) is in the font manifest. Returns the
// problems, one short item each ("sprites/spr_x.svg", "sprites/spr_y.svg
// (draws nothing)", "font fnt_1 (DejaVu Sans:style=Bold)"); empty when all is well.
std::vector<std::string> load_assets(const std::filesystem::path& dir, std::span<const std::string_view> game_fonts,
                                     Assets& out);

// "" when the font file draws each of the ten digits at this pixel size,
// else what is wrong ("draws no 0123456789"). Needs TTF_Init.
std::string font_problem(const std::filesystem::path& file, double size);

// "missing or broken assets in DIR: a, b, c"
std::string missing_assets_message(const std::filesystem::path& dir, const std::vector<std::string>& problems);

}  // namespace tf::sdl
