// The asset folder of the desktop game and the start-up check that every
// image, font and sound the game needs is there and usable, so that a broken
// install stops at once with one message instead of running with holes in it.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sprites.hpp"

namespace tf::sdl {

struct ResolvedFont {
    std::filesystem::path file;  // the font file fontconfig chose
    double size = 32;            // pixel size in canvas units
};

struct Assets {
    std::filesystem::path dir;
    SpriteBook sprites;
    std::map<std::string, ResolvedFont, std::less<>> fonts;
    std::vector<std::string> sounds;  // the names in sounds.manifest

    std::filesystem::path sprite_file(std::string_view name) const { return dir / "sprites" / (std::string(name) + ".svg"); }
    std::filesystem::path sound_file(std::string_view name) const { return dir / "sounds" / (std::string(name) + ".ogg"); }
};

// Where the asset folder may be, in the order looked at: $TWOFOLD_ASSETS alone
// when set (tests and tools), else the installed place relative to the
// executable (`data_from_bin`, "../share/twofold" for bin/twofold), so that an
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
// The candidates of this build for the executable's folder and the environment.
AssetDirChoice find_asset_dir(const std::filesystem::path& exe_dir);

// "twofold: no asset folder found (looked for sprites.manifest in: A, B)"
std::string no_asset_dir_message(const AssetDirChoice& choice);

// The font file fontconfig picks for a pattern such as "DejaVu Sans:style=Bold",
// or an empty path when none fits. A pattern naming a family resolves only to
// that family, not to whatever fontconfig would fall back to.
std::filesystem::path match_font(const std::string& pattern);

// Loads the manifests of `dir` and checks every file they and the game need:
// every sprite rasterises to a visible image of its manifest size, every sound
// decodes at its start and its end, every font draws the ten digits, and every
// font the game selects (`game_fonts`, named by the game) is in the font
// manifest. Returns
// the problems, one short item each ("sprites/spr_x.svg", "sprites/spr_y.svg
// (draws nothing)", "font fnt_1 (DejaVu Sans:style=Bold)"); empty when all is well.
std::vector<std::string> load_assets(const std::filesystem::path& dir, std::span<const std::string_view> game_fonts,
                                     Assets& out);

// "" when the font file draws each of the ten digits at this pixel size,
// else what is wrong ("draws no 0123456789"). Needs TTF_Init.
std::string font_problem(const std::filesystem::path& file, double size);

// "twofold: missing or broken assets in DIR: a, b, c"
std::string missing_assets_message(const std::filesystem::path& dir, const std::vector<std::string>& problems);

}  // namespace tf::sdl
