// Where the desktop game looks for its assets, and the load-time check that
// finds damaged ones: sprites that draw nothing or at the wrong size, sounds
// that do not decode, fonts that draw no digits.
#include "platform/sdl/font_libs.hpp"
#include "platform/sdl/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/fonts.hpp"
#include "tests/support/files.hpp"

namespace tf::sdl {
namespace {

namespace fs = std::filesystem;

using tf::test::TempDir;

// Builds asset trees in temporary folders and compares what the lookup and the loader report with
// expected paths and problem texts. One test makes and removes candidate folders to see which is
// chosen; others load the project's own assets untouched, then a copy with each chosen file
// damaged in its own way, so the problems can be matched and counted. The font test does the same
// to one font file, overwriting a single table at a time. Noise comes from a seeded generator, so
// each run writes the same bytes.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// The viewBox repeats the width and height, so one unit in `body` is one pixel: a rect of 120 by
// 120 fills a picture of 120 by 120.
std::string svg(int w, int h, const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" + std::to_string(h) +
           "' viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) + "'>" + body + "</svg>\n";
}

// The build has to define TWOFOLD_SOURCE_DIR as a string. The tests read this folder in place;
// damage goes into an AssetCopy.
const fs::path kAssets = fs::path(TWOFOLD_SOURCE_DIR) / "assets";

TEST(AssetDir, LooksInstalledFirstThenBesideTheExecutableAndNamesEveryPlace) {
    TempDir tmp;
    const fs::path bin = tmp.path() / "bin", share = tmp.path() / "share" / "twofold", beside = bin / "assets";
    const fs::path rel = "../share/twofold";
    // The order of the list is the order of preference. Paths compare by their text, so the
    // candidate must come out with the dots resolved: bin/../share/twofold has to be
    // share/twofold.
    EXPECT_EQ(asset_dir_candidates(bin, nullptr, rel), (std::vector<fs::path>{share, beside}));
    EXPECT_EQ(asset_dir_candidates(bin, "", rel), (std::vector<fs::path>{share, beside})) << "empty counts as unset";
    EXPECT_EQ(asset_dir_candidates(bin, "/x/y", rel), (std::vector<fs::path>{"/x/y"})) << "an asked folder only";
    EXPECT_TRUE(asset_dir_candidates("", nullptr, rel).empty()) << "no executable folder: never the working folder";

    struct Case {
        const char* what;
        // `share_folder_only` makes the installed folder exist without a manifest, to show that a
        // folder alone is not enough to be chosen.
        bool share_manifest, beside_manifest, share_folder_only;
        fs::path want;
    };
    const Case cases[] = {
        {"installed tree", true, false, false, share},
        {"build folder", false, true, false, beside},
        {"both: the installed one", true, true, false, share},
        {"a folder without its manifest is passed over", false, true, true, beside},
        {"nothing anywhere", false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees go before each row. Otherwise the manifest written for "installed tree" would
        // still be there in "build folder" and win.
        fs::remove_all(tmp.path() / "bin");
        fs::remove_all(tmp.path() / "share");
        fs::create_directories(bin);
        if (c.share_folder_only) fs::create_directories(share / "sprites");
        // The manifests are empty: the lookup is expected to go by their presence, not by what
        // they hold.
        if (c.share_manifest) tf::test::write_file(share / "sprites.manifest", "");
        if (c.beside_manifest) tf::test::write_file(beside / "sprites.manifest", "");
        const AssetDirChoice got = find_asset_dir(asset_dir_candidates(bin, nullptr, rel));
        EXPECT_EQ(got.dir, c.want);
        if (c.want.empty()) {
            // The message is built from the choice alone, so a failed choice must carry the places
            // that were tried.
            const std::string m = no_asset_dir_message(got);
            EXPECT_NE(m.find(share.string()), std::string::npos) << m;
            EXPECT_NE(m.find(beside.string()), std::string::npos) << m;
            EXPECT_NE(m.find("sprites.manifest"), std::string::npos) << m;
        }
    }
    // A default choice has no places to list, as when the executable's folder is not known, and
    // the message has to say so.
    EXPECT_NE(no_asset_dir_message({}).find("unknown"), std::string::npos);
}

// A copy of the game's own assets with the given files replaced.
struct AssetCopy {
    // `tmp` must stay declared before `dir`: members are initialised in that order, and `dir` is
    // made from tmp's path.
    TempDir tmp;
    fs::path dir;
    AssetCopy() : dir(tmp.path() / "assets") { fs::copy(kAssets, dir, fs::copy_options::recursive); }
};

TEST(AssetCheck, TheGamesOwnAssetsPass) {
    Assets a;
    // No problems could also mean that nothing was loaded, so the checks below ask for sprites,
    // for one font per name and for the sounds of the manifest.
    EXPECT_EQ(load_assets(kAssets, kFontNames, a), std::vector<std::string>{});
    EXPECT_FALSE(a.sprites.all().empty());
    EXPECT_EQ(a.fonts.size(), std::size(kFontNames));
    EXPECT_EQ(a.sounds, parse_sound_manifest(tf::test::file_text(kAssets / "sounds.manifest")));
    EXPECT_FALSE(a.sounds.empty());
}

TEST(AssetCheck, EveryDamagedFileIsNamedWithWhatIsWrong) {
    AssetCopy c;
    // Sizes are read from the undamaged source tree, not from the copy.
    const SpriteBook book = SpriteBook::load(kAssets / "sprites.manifest");
    // An SVG of the manifest's size for a sprite, with the given body.
    auto sized = [&book](const char* name, const std::string& body) {
        // A sprite's frames share one picture side by side, so its width is the frame width times
        // the frames: 3 frames of 64 by 32 need 192 by 32. With the size right, only the drawing
        // is wrong. An unknown name fails the test but goes on with an empty file.
        const SpriteInfo* s = book.find(name);
        if (!s) ADD_FAILURE() << name << " not in the manifest";
        return s ? svg(static_cast<int>(s->width) * s->frames, static_cast<int>(s->height), body) : "";
    };
    const std::string real_ogg = tf::test::file_text(kAssets / "sounds" / "snd_skr.ogg");
    std::string garbled_tail = real_ogg;
    std::mt19937 gen(3);
    // The first 4000 bytes stay real, so the sound still begins as a proper Ogg file and goes bad
    // only further in.
    for (std::size_t i = 4000; i < garbled_tail.size(); ++i) garbled_tail[i] = static_cast<char>(gen() & 0xff);

    struct Damage {
        fs::path file;      // under the asset folder
        std::string bytes;  // the new content
        // Searched for as a piece of the joined problems, so it may stop short: the garbled tail's
        // ends at "(" and leaves the reason open.
        std::string named;  // the item the problems must hold
    };
    const Damage damages[] = {
        {"sprites/spr_bg2.svg", random_bytes(3000, 1), "sprites/spr_bg2.svg (not an image)"},
        {"sprites/spr_bg9.svg", "", "sprites/spr_bg9.svg (not an image)"},
        {"sprites/spr_bg12.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='9' height='9'/></svg>",
         "sprites/spr_bg12.svg (not an image)"},
        {"sprites/spr_bg13.svg", svg(0, 0, "<rect width='9' height='9'/>"), "sprites/spr_bg13.svg (not an image)"},
        {"sprites/spr_fade.svg", sized("spr_fade", ""), "sprites/spr_fade.svg (draws nothing)"},
        {"sprites/spr_bg10.svg", sized("spr_bg10", "<rect width='999' height='999' fill='#fff' opacity='0'/>"),
         "sprites/spr_bg10.svg (draws nothing)"},
        {"sprites/spr_bg3.svg", svg(120, 120, "<rect width='120' height='120'/>"),
         "sprites/spr_bg3.svg (120x120, the manifest says 1920x120)"},
        {"sounds/snd_bg1.ogg", random_bytes(5000, 2), "sounds/snd_bg1.ogg (not an Ogg Vorbis sound)"},
        {"sounds/snd_bg2.ogg", "", "sounds/snd_bg2.ogg (not an Ogg Vorbis sound)"},
        {"sounds/snd_bg4.ogg", real_ogg.substr(0, 3000), "sounds/snd_bg4.ogg (not an Ogg Vorbis sound)"},
        {"sounds/snd_bg5.ogg", garbled_tail, "sounds/snd_bg5.ogg ("},
    };
    for (const Damage& d : damages) tf::test::write_file(c.dir / d.file, d.bytes);
    fs::remove(c.dir / "sprites" / "spr_start.svg");
    fs::remove(c.dir / "sounds" / "snd_bg6.ogg");

    Assets a;
    // One load has to gather every problem; a loader that stopped at the first would fail the
    // searches and the count below.
    const std::vector<std::string> problems = load_assets(c.dir, kFontNames, a);
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    for (const Damage& d : damages)
        EXPECT_NE(all.find(d.named), std::string::npos) << d.named << " not in:\n" << all;
    // A missing file is named without a reason. The line break in the searched text pins that
    // down, since it must follow the name directly.
    for (const char* missing : {"sprites/spr_start.svg\n", "sounds/snd_bg6.ogg\n"})
        EXPECT_NE(all.find(missing), std::string::npos) << missing << " not in:\n" << all;
    // The table has 11 rows and 2 files were removed, so 13 are due; an intact file reported, or a
    // damaged one reported twice, breaks the count.
    EXPECT_EQ(problems.size(), std::size(damages) + 2) << "only the damaged files are named:\n" << all;
    EXPECT_EQ(all.find("snd_skr"), std::string::npos) << all;
    // The extension is needed here: "spr_bg1" alone would also match the damaged spr_bg10,
    // spr_bg12 and spr_bg13.
    EXPECT_EQ(all.find("spr_bg1.svg"), std::string::npos) << all;
}

// The font file the game uses, with one of its tables overwritten.
std::string with_table_zeroed(const std::string& font, const std::string& tag) {
    std::string out = font;
    // Font files store numbers high byte first: bytes 01 02 give 258. The cast to unsigned char
    // keeps bytes from 0x80 up from turning negative where char is signed.
    auto u16 = [&](std::size_t at) { return (static_cast<unsigned char>(out[at]) << 8) | static_cast<unsigned char>(out[at + 1]); };
    auto u32 = [&](std::size_t at) { return (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The table records follow a 12-byte header, 16 bytes each: tag, checksum, offset, length.
        // For i = 2 the record starts at 44, its offset field at 52 and its length field at 56.
        const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
        if (out.compare(rec, 4, tag) != 0) continue;
        const std::size_t offset = u32(rec + 8), length = u32(rec + 12);
        // Only the table's content is cleared. Its record stays, so the file keeps its size and
        // layout, and the stored checksum is not updated.
        std::fill(out.begin() + static_cast<long>(offset), out.begin() + static_cast<long>(offset + length), '\0');
        return out;
    }
    ADD_FAILURE() << "no table " << tag;
    return out;
}

TEST(AssetCheck, AFontThatDrawsNoDigitsIsRefused) {
    ASSERT_TRUE(font_libs().ready) << font_libs().error;
    const fs::path file = match_font("DejaVu Sans:style=Bold");
    ASSERT_FALSE(file.empty()) << "the DejaVu fonts are not installed";
    const std::string font = tf::test::file_text(file);
    TempDir tmp;
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem;  // "" : draws every digit
    };
    // The intact row is the control: it shows that the font passes as it is, so the failures of
    // the next two rows come from the cleared table. Those fonts still open and fail only at
    // drawing, unlike the last two.
    const Case cases[] = {
        {"intact", font, ""},
        {"glyph outlines gone", with_table_zeroed(font, "glyf"), "draws no 0123456789"},
        {"glyph locations gone", with_table_zeroed(font, "loca"), "draws no 0123456789"},
        {"random bytes", random_bytes(20000, 4), "cannot be opened"},
        {"empty file", "", "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = tmp.path() / (std::string(c.what) + ".ttf");
        tf::test::write_file(f, c.bytes);
        EXPECT_EQ(font_problem(f, 34), c.problem);
    }
    // A file that does not exist gives the same answer as one that is no font.
    EXPECT_EQ(font_problem(tmp.path() / "none.ttf", 34), "cannot be opened");
}

}  // namespace
}  // namespace tf::sdl
