#include "platform/sdl/assets.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fontconfig/fontconfig.h>

namespace tf::sdl {
namespace {

bool read_file(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Looks fonts up in a fontconfig configuration of its own, destroyed with
// it: fontconfig's shared one lives until exit and reads as a leak in checked
// builds.
class FontMatcher {
public:
    FontMatcher() : config_(FcInitLoadConfigAndFonts()) {}
    ~FontMatcher() {
        if (config_) FcConfigDestroy(config_);
    }
    FontMatcher(const FontMatcher&) = delete;
    FontMatcher& operator=(const FontMatcher&) = delete;

    std::filesystem::path match(const std::string& pattern) const {
        if (!config_) return {};
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
        if (!pat) return {};
        FcConfigSubstitute(config_, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config_, pat, &result);
        std::filesystem::path file;
        if (found) {
            FcChar8* wanted = nullptr;
            bool family_ok = true;
            // The config adds fallback families after the asked one, so the
            // asked one is read from a freshly parsed pattern.
            FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
            if (asked && FcPatternGetString(asked, FC_FAMILY, 0, &wanted) == FcResultMatch) {
                family_ok = false;
                FcChar8* got = nullptr;
                for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &got) == FcResultMatch; ++i)
                    if (FcStrCmpIgnoreCase(got, wanted) == 0) family_ok = true;
            }
            if (asked) FcPatternDestroy(asked);
            FcChar8* path = nullptr;
            if (family_ok && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(found);
        }
        FcPatternDestroy(pat);
        if (!file.empty() && !is_file(file)) file.clear();
        return file;
    }

private:
    FcConfig* config_;
};

}  // namespace

std::filesystem::path find_asset_dir(const std::filesystem::path& exe_dir) {
    if (const char* env = std::getenv("TWOFOLD_ASSETS"); env && *env) return env;
    if (!exe_dir.empty() && is_file(exe_dir / "assets" / "sprites.manifest")) return exe_dir / "assets";
    return default_asset_dir();
}

std::filesystem::path match_font(const std::string& pattern) { return FontMatcher().match(pattern); }

std::vector<std::string> load_assets(const std::filesystem::path& dir, Assets& out) {
    std::vector<std::string> problems;
    out = Assets{};
    out.dir = dir;

    std::string text;
    if (!read_file(dir / "sprites.manifest", text)) {
        problems.push_back("sprites.manifest");
    } else {
        std::vector<std::string> errors;
        out.sprites = SpriteBook::parse(text, &errors);
        for (const auto& e : errors) problems.push_back("sprites.manifest " + e);
        for (const auto& [name, info] : out.sprites.all())
            if (!is_file(out.sprite_file(name))) problems.push_back("sprites/" + name + ".svg");
    }

    if (!read_file(dir / "fonts.manifest", text)) {
        problems.push_back("fonts.manifest");
    } else {
        std::vector<std::string> errors;
        auto fonts = parse_font_manifest(text, &errors);
        for (const auto& e : errors) problems.push_back("fonts.manifest " + e);
        for (std::string_view name : kFontNames)
            if (!fonts.contains(name)) problems.push_back("font " + std::string(name) + " (not in fonts.manifest)");
        FontMatcher matcher;
        for (const auto& [name, info] : fonts) {
            std::filesystem::path file = matcher.match(info.pattern);
            if (file.empty()) problems.push_back("font " + name + " (" + info.pattern + ")");
            else out.fonts[name] = ResolvedFont{file, info.size};
        }
    }

    for (std::string_view name : kSoundNames)
        if (!is_file(out.sound_file(name))) problems.push_back("sounds/" + std::string(name) + ".ogg");
    return problems;
}

std::string missing_assets_message(const std::filesystem::path& dir, const std::vector<std::string>& problems) {
    std::string m = "twofold: missing or broken assets in " + dir.string() + ":";
    for (std::size_t i = 0; i < problems.size(); ++i) m += (i ? ", " : " ") + problems[i];
    return m;
}

}  // namespace tf::sdl
