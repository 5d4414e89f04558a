// The sprite manifest: for every sprite name its frame count, frame size and
// origin in canvas units. The art lives in assets/sprites/NAME.svg with the
// frames side by side from left to right; this table is all that the engine
// (hit tests) and the headless backend need to know about it.
//
// Manifest format (assets/sprites.manifest), one sprite a line:
//   NAME FRAMES WIDTH HEIGHT ORIGIN_X ORIGIN_Y
// '#' starts a comment; blank lines are skipped.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct SpriteInfo {
    int frames = 1;
    double width = 0, height = 0;      // one frame, canvas units
    double origin_x = 0, origin_y = 0; // from the frame's top-left corner
};

struct FontInfo {
    std::string pattern;  // fontconfig pattern, e.g. "DejaVu Sans:style=Bold"
    double size = 32;     // pixel size in canvas units
};

class SpriteBook {
public:
    // Parses manifest text; malformed lines are reported in `errors`
    // ("line N: ...") and skipped.
    static SpriteBook parse(std::string_view text, std::vector<std::string>* errors = nullptr);
    // Reads a manifest file; a missing file gives an empty book and an error.
    static SpriteBook load(const std::filesystem::path& file, std::vector<std::string>* errors = nullptr);

    const SpriteInfo* find(std::string_view name) const;
    void add(std::string name, SpriteInfo info) { sprites_[std::move(name)] = info; }
    const std::map<std::string, SpriteInfo, std::less<>>& all() const { return sprites_; }

private:
    std::map<std::string, SpriteInfo, std::less<>> sprites_;
};

// Font manifest (assets/fonts.manifest), one font a line:
//   NAME SIZE PATTERN...      e.g.  fnt_1 56 DejaVu Sans:style=Bold
std::map<std::string, FontInfo, std::less<>> parse_font_manifest(std::string_view text,
                                                                 std::vector<std::string>* errors = nullptr);

// Sound manifest (assets/sounds.manifest), one sound name a line; the file
// is sounds/NAME.ogg. Names come back in the manifest's order, each once.
std::vector<std::string> parse_sound_manifest(std::string_view text, std::vector<std::string>* errors = nullptr);

}  // namespace tf
