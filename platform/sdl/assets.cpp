#include "platform/sdl/assets.hpp"

#include "platform/common/sprite_placement.hpp"
#include "platform/sdl/font_libs.hpp"
#include "platform/sdl/image_lib.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <SDL.h>
#include <vorbis/vorbisfile.h>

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
// builds. Finds nothing when the font libraries cannot be opened.
class FontMatcher {
public:
    FontMatcher() : fc_(font_libs()), config_(fc_.ready ? fc_.FcInitLoadConfigAndFonts() : nullptr) {}
    ~FontMatcher() {
        if (config_) fc_.FcConfigDestroy(config_);
    }
    FontMatcher(const FontMatcher&) = delete;
    FontMatcher& operator=(const FontMatcher&) = delete;

    std::filesystem::path match(const std::string& pattern) const {
        if (!config_) return {};
        const FontLibs& fc = fc_;
        FcPattern* pat = fc.FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
        if (!pat) return {};
        fc.FcConfigSubstitute(config_, pat, FcMatchPattern);
        fc.FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* found = fc.FcFontMatch(config_, pat, &result);
        std::filesystem::path file;
        if (found) {
            FcChar8* wanted = nullptr;
            bool family_ok = true;
            // The config adds fallback families after the asked one, so the
            // asked one is read from a freshly parsed pattern.
            FcPattern* asked = fc.FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
            if (asked && fc.FcPatternGetString(asked, FC_FAMILY, 0, &wanted) == FcResultMatch) {
                family_ok = false;
                FcChar8* got = nullptr;
                for (int i = 0; fc.FcPatternGetString(found, FC_FAMILY, i, &got) == FcResultMatch; ++i)
                    if (fc.FcStrCmpIgnoreCase(got, wanted) == 0) family_ok = true;
            }
            if (asked) fc.FcPatternDestroy(asked);
            FcChar8* path = nullptr;
            if (family_ok && fc.FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            fc.FcPatternDestroy(found);
        }
        fc.FcPatternDestroy(pat);
        if (!file.empty() && !is_file(file)) file.clear();
        return file;
    }

private:
    const FontLibs& fc_;
    FcConfig* config_;
};

// Runs job(i) for i in [0, n) on a few threads: rasterising every sprite and
// decoding every sound one after another would add a noticeable pause to
// each start. SDL's own threads, since SDL frees the error text it keeps per
// thread only for those.
template <class Job>
void run_parallel(std::size_t n, Job job) {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>(n, std::min(hw, 8u));
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::size_t n;
        Job* job;
        void work() {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) (*job)(i);
        }
    } shared;
    shared.n = n;
    shared.job = &job;
    auto entry = [](void* data) {
        static_cast<Shared*>(data)->work();
        return 0;
    };
    std::vector<SDL_Thread*> threads;
    for (std::size_t t = 1; t < workers; ++t)
        if (SDL_Thread* th = SDL_CreateThread(entry, "asset-check", &shared)) threads.push_back(th);
    shared.work();
    for (SDL_Thread* th : threads) SDL_WaitThread(th, nullptr);
}

bool any_visible_pixel(SDL_Surface* s) {
    // The rasteriser's own 32-bit surfaces are read as they are; others are
    // converted first.
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel == 4 && f->Amask != 0 && SDL_MUSTLOCK(s) == 0) {
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] & f->Amask) return true;
        }
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    const bool seen = any_visible_pixel(argb);
    SDL_FreeSurface(argb);
    return seen;
}

// The SVG text with its root element sized to exactly w x h pixels and told
// to fill them, so the image spans whole pixels on both axes (the loader's own
// sizing keeps the aspect ratio, which leaves one edge inside a pixel). Empty
// when the root element has no width, height or viewBox to rewrite.
std::string sized_svg(const std::string& svg, int w, int h) {
    const std::size_t open = svg.find("<svg");
    if (open == std::string::npos) return {};
    const std::size_t close = svg.find('>', open);
    if (close == std::string::npos) return {};
    std::string tag = svg.substr(open, close - open);
    if (tag.find("viewBox") == std::string::npos) return {};
    for (auto [name, value] : {std::pair{" width=", w}, {" height=", h}}) {
        const std::size_t at = tag.find(name);
        if (at == std::string::npos) return {};
        const std::size_t q = at + std::string_view(name).size();
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return {};
        const std::size_t end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return {};
        tag.replace(q + 1, end - q - 1, std::to_string(value));
    }
    const bool self_closing = !tag.empty() && tag.back() == '/';
    if (self_closing) tag.pop_back();
    tag += " preserveAspectRatio=\"none\"";
    if (self_closing) tag += '/';
    return svg.substr(0, open) + tag + svg.substr(close);
}

// The value of a size attribute (width, height) of the root <svg> element,
// in pixels; 0 when it is missing or no positive number.
double root_size(const std::string& svg, const char* name) {
    const std::size_t open = svg.find("<svg");
    const std::size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return 0;
    const std::string tag = svg.substr(open, close - open);
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        const std::size_t q = at + std::strlen(name);
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])) || q + 1 >= tag.size() || tag[q] != '=' ||
            (tag[q + 1] != '"' && tag[q + 1] != '\''))
            continue;
        const std::size_t end = tag.find(tag[q + 1], q + 2);
        if (end == std::string::npos) return 0;
        std::string value = tag.substr(q + 2, end - q - 2);
        if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0) value.resize(value.size() - 2);
        char* stop = nullptr;
        const double v = std::strtod(value.c_str(), &stop);
        return stop && *stop == '\0' && !value.empty() && std::isfinite(v) && v > 0 ? v : 0;
    }
    return 0;
}

// "" when the file is an Ogg Vorbis sound that decodes at its start and at
// its end (decoding all of every track would cost a third of a second).
std::string check_sound(const std::filesystem::path& file) {
    if (!is_file(file)) return "missing";
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return "not an Ogg Vorbis sound";
    std::string problem;
    const vorbis_info* vi = ov_info(&vf, -1);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    // Reads up to `frames` sample frames; false on a damaged stretch.
    auto decode = [&](long frames, long& got) {
        char buf[8192];
        int section = 0;
        got = 0;
        while (got < frames) {
            const long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
            if (n == 0) break;
            if (n < 0) return false;
            got += n / (2 * std::max(1, ov_info(&vf, -1)->channels));
        }
        return true;
    };
    long got = 0;
    if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate < 1) problem = "not a sound format the game plays";
    else if (total <= 0) problem = "no length";
    else if (!decode(vi->rate, got)) problem = "damaged at its start";
    else if (got == 0) problem = "no sound in it";
    else if (total > vi->rate && (ov_pcm_seek(&vf, total - vi->rate) != 0 || !decode(vi->rate, got) || got == 0))
        problem = "damaged at its end";
    ov_clear(&vf);
    return problem;
}

}  // namespace

Drawn rasterise_sprite(const std::filesystem::path& file, const SpriteInfo& info, double pixel_scale) {
    Drawn d;
    const common::RasterSize size = common::raster_size(info, pixel_scale);
    d.frame_width = size.frame_width;
    d.width = size.width;
    d.height = size.height;
    std::string svg;
    if (!read_file(file, svg)) {
        d.problem = "missing";
        return d;
    }
    // The image's own size is the manifest's (all frames side by side). The
    // loader takes its size from the root element; without one it has
    // nothing to draw (and its failure leaks a little), so that is refused first.
    const double own_w = root_size(svg, "width"), own_h = root_size(svg, "height");
    if (own_w <= 0 || own_h <= 0) {
        d.problem = "not an image";
        return d;
    }
    const long want_w = std::lround(info.width * std::max(1, info.frames)), want_h = std::lround(info.height);
    if (std::lround(own_w) != want_w || std::lround(own_h) != want_h)
        d.problem = std::to_string(std::lround(own_w)) + "x" + std::to_string(std::lround(own_h)) +
                    ", the manifest says " + std::to_string(want_w) + "x" + std::to_string(want_h);
    if (std::string sized = sized_svg(svg, d.width, d.height); !sized.empty()) svg = std::move(sized);
    const ImageLib& img = image_lib();
    if (!img.ready) {
        d.problem = "not an image";  // the loader is named once, by image_loader_problem()
        return d;
    }
    if (SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(std::min<std::size_t>(svg.size(), INT32_MAX)))) {
        d.surface = img.IMG_LoadSizedSVG_RW(rw, d.width, d.height);
        SDL_RWclose(rw);
    }
    if (!d.surface) {
        d.problem = "not an image";
        return d;
    }
    // An SVG that could not be resized keeps its aspect ratio, so one side
    // may come out a pixel short.
    d.frame_width = std::min(d.frame_width, d.surface->w / std::max(1, info.frames));
    d.width = d.surface->w;
    d.height = d.surface->h;
    if (d.problem.empty() && !any_visible_pixel(d.surface)) d.problem = "draws nothing";
    return d;
}

void collapse_uniform(Drawn& d) {
    SDL_Surface* s = d.surface;
    if (!s || d.uniform || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s) || s->w * s->h <= 1) return;
    const Uint32 first = *static_cast<const Uint32*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] != first) return;
    }
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, s->format->format);
    if (!one) return;
    *static_cast<Uint32*>(one->pixels) = first;
    SDL_FreeSurface(s);
    d.surface = one;
    d.uniform = true;
}

std::string image_loader_problem() {
    const ImageLib& img = image_lib();
    return img.ready ? "" : "images (the SVG loader does not start: " + img.error + ")";
}

std::string sprite_item(std::string_view name, const std::string& problem) {
    std::string item = "sprites/" + std::string(name) + ".svg";
    return problem == "missing" ? item : item + " (" + problem + ")";
}

std::vector<std::filesystem::path> asset_dir_candidates(const std::filesystem::path& exe_dir, const char* env_assets,
                                                        const std::filesystem::path& data_from_bin) {
    if (env_assets && *env_assets) return {env_assets};
    if (exe_dir.empty()) return {};
    return {(exe_dir / data_from_bin).lexically_normal(), exe_dir / "assets"};
}

AssetDirChoice find_asset_dir(const std::vector<std::filesystem::path>& candidates) {
    AssetDirChoice choice;
    for (const auto& dir : candidates) {
        choice.looked.push_back(dir);
        if (is_file(dir / "sprites.manifest")) {
            choice.dir = dir;
            break;
        }
    }
    return choice;
}

AssetDirChoice find_asset_dir(const std::filesystem::path& exe_dir, const GameDescription& game) {
    const std::string variable = std::string(game.variable_prefix) + "ASSETS";
    return find_asset_dir(asset_dir_candidates(exe_dir, std::getenv(variable.c_str()),
                                               std::filesystem::path(TWOFOLD_DATA_FROM_BIN) / game.program));
}

std::string no_asset_dir_message(const AssetDirChoice& choice) {
    std::string m = "no asset folder found (looked for sprites.manifest in:";
    for (std::size_t i = 0; i < choice.looked.size(); ++i) m += (i ? ", " : " ") + choice.looked[i].string();
    if (choice.looked.empty()) m += " nowhere: the game's own folder is unknown";
    return m + ")";
}

std::filesystem::path match_font(const std::string& pattern) { return FontMatcher().match(pattern); }

std::vector<std::string> load_manifests(const std::filesystem::path& dir, std::span<const std::string_view> game_fonts,
                                        Assets& out) {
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
    }
    if (!read_file(dir / "fonts.manifest", text)) {
        problems.push_back("fonts.manifest");
    } else {
        std::vector<std::string> errors;
        out.font_list = parse_font_manifest(text, &errors);
        for (const auto& e : errors) problems.push_back("fonts.manifest " + e);
        for (std::string_view name : game_fonts)
            if (!out.font_list.contains(name))
                problems.push_back("font " + std::string(name) + " (not in fonts.manifest)");
    }
    if (!read_file(dir / "sounds.manifest", text)) {
        problems.push_back("sounds.manifest");
    } else {
        std::vector<std::string> errors;
        out.sounds = parse_sound_manifest(text, &errors);
        for (const auto& e : errors) problems.push_back("sounds.manifest " + e);
    }
    return problems;
}

namespace {

// The fonts of the list found with fontconfig and drawing every digit; what
// is wrong with the others goes to `problems`.
std::map<std::string, ResolvedFont, std::less<>> check_fonts(const std::map<std::string, FontInfo, std::less<>>& list,
                                                             std::vector<std::string>& problems) {
    std::map<std::string, ResolvedFont, std::less<>> fonts;
    if (const FontLibs& libs = font_libs(); !libs.ready) {
        problems.push_back("fonts (the text renderer does not start: " + libs.error + ")");
        return fonts;
    }
    FontMatcher matcher;
    for (const auto& [name, info] : list) {
        const std::filesystem::path file = matcher.match(info.pattern);
        if (file.empty()) {
            problems.push_back("font " + name + " (" + info.pattern + ")");
            continue;
        }
        if (std::string problem = font_problem(file, info.size); !problem.empty())
            problems.push_back("font " + name + " (" + file.string() + " " + problem + ")");
        else
            fonts[name] = ResolvedFont{file, info.size};
    }
    return fonts;
}

std::string sound_item(const std::string& name, const std::string& problem) {
    std::string item = "sounds/" + name + ".ogg";
    return problem == "missing" ? item : item + " (" + problem + ")";
}

}  // namespace

AssetCheck::~AssetCheck() {
    if (thread_.joinable()) thread_.join();
}

void AssetCheck::start(const Assets& assets, std::shared_future<void> go) {
    if (thread_.joinable()) return;
    thread_ = std::thread([this, dir = assets.dir, list = assets.font_list, sounds = assets.sounds, go]() mutable {
        if (go.valid()) go.wait();
        run(std::move(dir), std::move(list), std::move(sounds));
        SDL_TLSCleanup();  // SDL's per-thread error text, kept for threads it did not start
    });
}

void AssetCheck::run(std::filesystem::path dir, std::map<std::string, FontInfo, std::less<>> list,
                     std::vector<std::string> sounds) {
    std::vector<std::string> problems;
    auto fonts = check_fonts(list, problems);
    {
        std::lock_guard lock(mutex_);
        fonts_ = std::move(fonts);
        fonts_ready_ = true;
    }
    changed_.notify_all();
    for (const std::string& name : sounds)
        if (std::string problem = check_sound(dir / "sounds" / (name + ".ogg")); !problem.empty())
            problems.push_back(sound_item(name, problem));
    {
        std::lock_guard lock(mutex_);
        problems_ = std::move(problems);
        done_ = true;
    }
    changed_.notify_all();
}

std::map<std::string, ResolvedFont, std::less<>> AssetCheck::wait_fonts() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return fonts_ready_; });
    return fonts_;
}

bool AssetCheck::fonts_ready() {
    std::lock_guard lock(mutex_);
    return fonts_ready_;
}

bool AssetCheck::done() {
    std::lock_guard lock(mutex_);
    return done_;
}

std::vector<std::string> AssetCheck::problems() {
    std::lock_guard lock(mutex_);
    return problems_;
}

std::vector<std::string> load_assets(const std::filesystem::path& dir, std::span<const std::string_view> game_fonts,
                                     Assets& out) {
    std::vector<std::string> problems = load_manifests(dir, game_fonts, out);
    // Every file is tried, each on its own, so that one message names them
    // all; without the SVG loader no image can be, and one item says so.
    std::vector<std::pair<std::string, SpriteInfo>> sprites(out.sprites.all().begin(), out.sprites.all().end());
    if (std::string loader = image_loader_problem(); !loader.empty()) {
        problems.push_back(std::move(loader));
        sprites.clear();
    }
    const std::size_t n_sprites = sprites.size(), n_sounds = out.sounds.size();
    std::vector<std::string> found(n_sprites + n_sounds);
    run_parallel(found.size(), [&](std::size_t i) {
        if (i < n_sprites) {
            Drawn d = rasterise_sprite(out.sprite_file(sprites[i].first), sprites[i].second, 1.0);
            if (d.surface) SDL_FreeSurface(d.surface);
            if (!d.problem.empty()) found[i] = sprite_item(sprites[i].first, d.problem);
        } else {
            const std::string& name = out.sounds[i - n_sprites];
            if (std::string problem = check_sound(out.sound_file(name)); !problem.empty())
                found[i] = sound_item(name, problem);
        }
    });
    for (std::string& f : found)
        if (!f.empty()) problems.push_back(std::move(f));

    out.fonts = check_fonts(out.font_list, problems);
    return problems;
}

// "" when the font draws every digit (the board's labels) at its size.
std::string font_problem(const std::filesystem::path& file, double size) {
    const FontLibs& ttf = font_libs();
    if (!ttf.ready) return "cannot be opened (" + ttf.error + ")";
    TTF_Font* font = ttf.TTF_OpenFont(file.c_str(), std::clamp(static_cast<int>(std::lround(size)), 1, 1000));
    if (!font) return "cannot be opened";
    std::string missing;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const char text[2] = {digit, 0};
        bool ok = ttf.TTF_GlyphIsProvided32(font, static_cast<Uint32>(digit)) != 0;
        if (ok) {
            SDL_Surface* s = ttf.TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
            ok = s && any_visible_pixel(s);
            if (s) SDL_FreeSurface(s);
        }
        if (!ok) missing += digit;
    }
    ttf.TTF_CloseFont(font);
    return missing.empty() ? "" : "draws no " + missing;
}

std::string missing_assets_message(const std::filesystem::path& dir, const std::vector<std::string>& problems) {
    std::string m = "missing or broken assets in " + dir.string() + ":";
    for (std::size_t i = 0; i < problems.size(); ++i) m += (i ? ", " : " ") + problems[i];
    return m;
}

}  // namespace tf::sdl
