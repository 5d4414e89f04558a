/*
 * Produces the game's random numbers from four words of state. Seeding spreads one number over the
 * words, next() steps them, and whole() and real10() shape its output. A new generator is seeded
 * with 1, so its draws repeat until it is reseeded.
 */
#include "engine/rng.hpp"

#include <chrono>
#include <utility>

namespace tf {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

namespace {

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Rng::Rng(std::function<std::uint64_t()> clock_seed) : clock_seed_(std::move(clock_seed)) { seed(1); }

void Rng::seed(std::uint64_t s) {
    // Each call advances s, so the four words differ and cannot all be zero, a state the generator
    // could never leave.
    for (auto& word : s_) word = splitmix64(s);
}

void Rng::seed_from_clock() {
    if (clock_seed_) {
        seed(clock_seed_());
    } else {
        seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
}

// xoshiro256**
std::uint64_t Rng::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

long long Rng::whole(long long a, long long b) {
    if (a > b) std::swap(a, b);
    // Unsigned arithmetic avoids signed overflow: -2 to 3 gives 6, and the full range wraps to 0.
    const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    if (span == 0) return static_cast<long long>(next());  // the whole 64-bit range
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = next(); while (r >= limit);
    return static_cast<long long>(static_cast<std::uint64_t>(a) + r % span);
}

// The top 53 bits fit a double exactly, giving a fraction below 1 before scaling.
double Rng::real10() { return static_cast<double>(next() >> 11) * 0x1.0p-53 * 10.0; }

}  // namespace tf
