/*
 * Checks the sound files on disk and the manifest that names them. The expected set is two fixed
 * names plus what track_name gives for each index below kTrackCount. One test reads the Ogg and
 * Vorbis headers of those files byte by byte, another compares the same set with the parsed
 * manifest, and the last feeds the parser a short text of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/sprites.hpp"
#include "music/music.hpp"
#include "tests/support/files.hpp"

namespace tf {
namespace {

// Builds the value from single bytes, lowest first, so neither the host's byte order nor the
// alignment of p matters: 44 AC 00 00 in hex gives 44100. Four bytes must be readable at p.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Every sound the game plays is an Ogg Vorbis file under its own name: the
// first page opens the stream and carries the Vorbis identification header.
TEST(SoundAssets, EverySoundIsAnOggVorbisFile) {
    std::vector<std::string> names = {"snd_skr", "snd_skr1"};
    for (int i = 0; i < kTrackCount; ++i) names.emplace_back(track_name(i));
    ASSERT_EQ(names.size(), 9u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = test::file_text(std::string(TWOFOLD_SOURCE_DIR) + "/assets/sounds/" + name + ".ogg");
        // Plain char may be signed; as unsigned char a byte such as 200 stays 200 when it is used
        // as a count or offset below.
        const std::vector<unsigned char> f(bytes.begin(), bytes.end());
        ASSERT_GT(f.size(), 64u);
        ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "OggS");
        EXPECT_EQ(f[5] & 0x02, 0x02) << "first page does not begin the stream";
        // An Ogg page header is 27 bytes followed by a table of one byte per segment, and byte 26
        // holds that count. With one segment the first packet starts at byte 28.
        const std::size_t segments = f[26];
        const std::size_t packet = 27 + segments;
        ASSERT_GE(f.size(), packet + 16);
        EXPECT_EQ(f[packet], 0x01) << "first packet is not an identification header";
        EXPECT_EQ(std::string(f.begin() + long(packet) + 1, f.begin() + long(packet) + 7), "vorbis");
        const unsigned channels = f[packet + 11];
        EXPECT_TRUE(channels == 1 || channels == 2) << channels;
        EXPECT_EQ(le32(&f[packet + 12]), 44100u);
    }
}

// The backends load the sounds the manifest names: every sound the game
// plays is listed, and nothing else.
TEST(SoundAssets, TheManifestListsExactlyTheSoundsTheGamePlays) {
    const std::string text = test::file_text(std::string(TWOFOLD_SOURCE_DIR) + "/assets/sounds.manifest");
    const std::vector<unsigned char> raw(text.begin(), text.end());
    std::vector<std::string> errors;
    std::vector<std::string> listed = parse_sound_manifest(std::string(raw.begin(), raw.end()), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::vector<std::string> played = {"snd_skr", "snd_skr1"};
    for (int i = 0; i < kTrackCount; ++i) played.emplace_back(track_name(i));
    std::sort(listed.begin(), listed.end());
    std::sort(played.begin(), played.end());
    EXPECT_EQ(listed, played);
}

TEST(SoundAssets, ManifestLinesAreNamesCommentsOrErrors) {
    std::vector<std::string> errors;
    // The second snd_a is dropped without an error, and blanks and the carriage return around
    // snd_b are trimmed. Two words on one line are an error, reported by a line number that also
    // counts comments and empty lines.
    const auto names = parse_sound_manifest("# sounds\nsnd_a\n\n  snd_b  \r\nsnd_a\nsnd_c extra\n", &errors);
    EXPECT_EQ(names, (std::vector<std::string>{"snd_a", "snd_b"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 6"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace tf
