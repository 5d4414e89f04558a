// The Ogg Vorbis decoder program for browsers whose Web Audio decodes no Ogg (older
// Safari, and so every browser on those iPhones): a small module of its own,
// fetched only by such a browser and run in a worker (page/vorbis-worker.js),
// so the game's module carries none of it. A track is decoded a block at a
// time into the caller's arrays, so the decoder's memory holds only the
// encoded file and one block, never the whole track.
#include <cstdlib>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_INTEGER_CONVERSION
#include <stb_vorbis.h>  // Debian libstb-dev: the decoder itself, not only its declarations

namespace {

constexpr int kBlockFrames = 16384;  // samples per channel decoded at a time

struct Decoder {
    stb_vorbis* vorbis = nullptr;
    int channels = 0;
    float* planes[2] = {nullptr, nullptr};  // one block per channel
};

}  // namespace

extern "C" {

// The encoded file must stay where it is until the decoder is closed.
// Returns null for bytes that are not Vorbis of one or two channels.
__attribute__((used, visibility("default"))) Decoder* twofold_vorbis_open(const unsigned char* bytes, int length) {
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes, length, &error, nullptr);
    if (!v) return nullptr;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.channels > 2) {
        stb_vorbis_close(v);
        return nullptr;
    }
    auto* d = static_cast<Decoder*>(std::calloc(1, sizeof(Decoder)));
    if (!d) {
        stb_vorbis_close(v);
        return nullptr;
    }
    d->vorbis = v;
    d->channels = info.channels;
    for (int c = 0; c < d->channels; ++c) d->planes[c] = static_cast<float*>(std::malloc(sizeof(float) * kBlockFrames));
    return d;
}

__attribute__((used, visibility("default"))) int twofold_vorbis_channels(const Decoder* d) { return d->channels; }
__attribute__((used, visibility("default"))) int twofold_vorbis_rate(const Decoder* d) {
    return static_cast<int>(stb_vorbis_get_info(d->vorbis).sample_rate);
}
// Samples per channel of the whole stream, from its last page.
__attribute__((used, visibility("default"))) int twofold_vorbis_length(const Decoder* d) {
    return static_cast<int>(stb_vorbis_stream_length_in_samples(d->vorbis));
}
// Decodes the next block into the planes; returns its samples per channel, 0 at the end.
__attribute__((used, visibility("default"))) int twofold_vorbis_read(Decoder* d) {
    if (!d->planes[0] || (d->channels == 2 && !d->planes[1])) return 0;
    return stb_vorbis_get_samples_float(d->vorbis, d->channels, d->planes, kBlockFrames);
}
__attribute__((used, visibility("default"))) float* twofold_vorbis_plane(const Decoder* d, int channel) {
    return d->planes[channel];
}
__attribute__((used, visibility("default"))) void twofold_vorbis_close(Decoder* d) {
    if (!d) return;
    stb_vorbis_close(d->vorbis);
    for (float* p : d->planes) std::free(p);
    std::free(d);
}

}  // extern "C"
