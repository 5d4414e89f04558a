#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/music.hpp"

namespace tf {
namespace {

std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        const std::vector<unsigned char> f = read_file(std::string(TWOFOLD_SOURCE_DIR) + "/assets/sounds/" + name + ".ogg");
        ASSERT_GT(f.size(), 64u);
        ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "OggS");
        EXPECT_EQ(f[5] & 0x02, 0x02) << "first page does not begin the stream";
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

}  // namespace
}  // namespace tf
