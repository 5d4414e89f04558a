// The asset folder of the desktop game and the start-up check that every
// image, font and sound the game needs is there, so that a broken install
// stops at once with one message instead of running with holes in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sprites.hpp"

namespace tf::sdl {

// Sounds the game plays by name: the clicks and the seven background tracks.
inline constexpr std::string_view kSoundNames[] = {"snd_skr", "snd_skr1", "snd_bg",  "snd_bg1", "snd_bg2",
                                                   "snd_bg3", "snd_bg4",  "snd_bg5", "snd_bg6"};
// Fonts the game selects by name.
inline constexpr std::string_view kFontNames[] = {"fnt", "fnt_1", "fnt_2", "fnt_3", "fnt_4", "fnt_5"};

struct ResolvedFont {
    std::filesystem::path file;  // the font file fontconfig chose
    double size = 32;            // pixel size in canvas units
};

struct Assets {
    std::filesystem::path dir;
    SpriteBook sprites;
    std::map<std::string, ResolvedFont, std::less<>> fonts;

    std::filesystem::path sprite_file(std::string_view name) const { return dir / "sprites" / (std::string(name) + ".svg"); }
    std::filesystem::path sound_file(std::string_view name) const { return dir / "sounds" / (std::string(name) + ".ogg"); }
};

// The asset folder: $TWOFOLD_ASSETS when set (for tests and tools), else
// "assets" beside the executable when it holds a sprite manifest, else the
// source tree's.
std::filesystem::path find_asset_dir(const std::filesystem::path& exe_dir);

// The font file fontconfig picks for a pattern such as "DejaVu Sans:style=Bold",
// or an empty path when none fits. A pattern naming a family resolves only to
// that family, not to whatever fontconfig would fall back to.
std::filesystem::path match_font(const std::string& pattern);

// Loads the manifests of `dir` and checks every file they and the game need.
// Returns the problems, one short item each ("sprites/spr_x.svg", "font fnt_1
// (DejaVu Sans:style=Bold)"); empty when everything is there.
std::vector<std::string> load_assets(const std::filesystem::path& dir, Assets& out);

// "twofold: missing or broken assets in DIR: a, b, c"
std::string missing_assets_message(const std::filesystem::path& dir, const std::vector<std::string>& problems);

}  // namespace tf::sdl
