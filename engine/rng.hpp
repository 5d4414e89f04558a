// The game's one random generator. Reseeding "from the clock" asks the
// backend for the seed, so the headless backend can make every run
// reproducible. The draws are our own arithmetic on a 64-bit generator, so a
// seed gives the same game with every compiler and standard library.
#pragma once

#include <cstdint>
#include <functional>

namespace tf {

// splitmix64: steps `state` and returns it well mixed, so that nearby
// states give unrelated results. Seeds the generator, and mixes clock
// readings into seeds.
std::uint64_t splitmix64(std::uint64_t& state);

class Rng {
public:
    explicit Rng(std::function<std::uint64_t()> clock_seed = {});

    void seed(std::uint64_t s);
    void seed_from_clock();                 // seed with the backend's clock seed
    long long whole(long long a, long long b);  // uniform whole number in [a, b] (either order)
    double real10();                        // uniform real in [0, 10)
    std::uint64_t next();                   // raw 64 bits

private:
    std::uint64_t s_[4]{};
    std::function<std::uint64_t()> clock_seed_;
};

}  // namespace tf
