/*
 * Run-length codes 32-bit pixels row by row and unpacks them again, whole or just a span of
 * columns. Each run starts with a word whose top bit marks a repeat and whose other bits count
 * pixels; one pixel follows for a repeat, that many for a plain run. Runs end with their row, so
 * unpack_rows() can stop after a row and return the index where the next begins.
 */
#include "platform/sdl/packed_image.hpp"

#include <algorithm>
#include <cstring>

#include <SDL.h>

namespace tf::sdl {
namespace {

constexpr std::uint32_t kRepeat = 0x80000000u;
// Three equal pixels or more are a repeat (two words); fewer go with their
// neighbours into a run of pixels as they are.
constexpr int kShortestRepeat = 3;

int equal_run(const std::uint32_t* row, int from, int width) {
    int to = from + 1;
    while (to < width && row[to] == row[from]) ++to;
    return to - from;
}

}  // namespace

PackedImage pack(const SDL_Surface* s) {
    PackedImage p;
    if (!s || !s->pixels || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s) || s->w <= 0 || s->h <= 0) return p;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may include padding, so it is added before the cast to pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w;) {
            const int run = equal_run(row, x, s->w);
            if (run >= kShortestRepeat) {
                out.push_back(kRepeat | static_cast<std::uint32_t>(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            // Short repeats join the plain run until a long one starts: A A B B B gives 2, A, A,
            // then kRepeat|3, B.
            int end = x + run;
            while (end < s->w) {
                const int next = equal_run(row, end, s->w);
                if (next >= kShortestRepeat) break;
                end += next;
            }
            out.push_back(static_cast<std::uint32_t>(end - x));
            out.insert(out.end(), row + x, row + end);
            x = end;
        }
    }
    p.width = s->w;
    p.height = s->h;
    p.format = s->format->format;
    p.words.assign(out.begin(), out.end());  // just the size it needs, kept for the run
    return p;
}

// Start with at 0, then pass the value returned by the call before. Here pitch counts pixels, not
// bytes.
std::size_t unpack_rows(const PackedImage& image, std::size_t at, int rows, std::uint32_t* out, std::size_t pitch,
                        int from, int to) {
    const std::vector<std::uint32_t>& w = image.words;
    if (to <= 0 || to > image.width) to = image.width;
    from = std::clamp(from, 0, to);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = out + static_cast<std::size_t>(y) * pitch;  // row[x - from] is column x
        for (int x = 0; x < image.width && at < w.size();) {
            const std::uint32_t word = w[at++];
            const int n = std::min(static_cast<int>(word & ~kRepeat), image.width - x);
            // The part of this run inside [from, to).
            const int lo = std::max(x, from), hi = std::min(x + n, to);
            // With from 2, to 5 and a run of 4 at column 0, lo is 2 and hi is 4: row[0] and row[1]
            // are written, yet at passes the whole run.
            if (word & kRepeat) {
                if (at >= w.size()) return at;
                if (lo < hi) std::fill(row + (lo - from), row + (hi - from), w[at]);
                ++at;
            } else {
                const std::size_t have = w.size() - at;
                if (lo < hi && static_cast<std::size_t>(hi - x) <= have)
                    std::memcpy(row + (lo - from), w.data() + at + (lo - x), static_cast<std::size_t>(hi - lo) * sizeof(std::uint32_t));
                at += std::min<std::size_t>(word & ~kRepeat, have);
            }
            x += n;
        }
    }
    return at;
}

}  // namespace tf::sdl
