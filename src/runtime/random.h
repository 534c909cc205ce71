#pragma once
// The game's random numbers: xoshiro256** (Blackman and Vigna's public-domain generator),
// its four state words filled from the seed by splitmix64. Both are integer-only, so one seed
// gives the same sequence on every machine and compiler; a recorded demo relies on that.
//
// Derived draws, fixed so they stay reproducible:
//   random(n)        (next() >> 11) * 2^-53 * n, a real in [0, n)
//   irandom(n)       an integer 0..floor(n) inclusive (negative n: -irandom(-n)), unbiased by rejection
//   random_range     a + random(b - a)
//   irandom_range    an integer between round(a) and round(b), both included, in either order
#include <cstdint>
#include <initializer_list>
#include <span>

namespace bw {

class random_generator {
public:
    random_generator() { seed(0); }
    explicit random_generator(uint64_t s) { seed(s); }

    void seed(uint64_t s);
    uint64_t seed() const { return seed_; }
    // The four state words: equal states give equal sequences from here on.
    const uint64_t* state() const { return s_; }
    // Seeds from the clock with a value that fits 32 bits (a demo header stores 4 bytes);
    // answers that seed.
    uint32_t randomize();

    uint64_t next();
    double random(double n);
    double irandom(double n);
    double random_range(double a, double b);
    double irandom_range(double a, double b);

    // One of the items, each equally likely; T{} when there are none.
    template <class T>
    T choose(std::span<const T> items) {
        if (items.empty()) return T{};
        return items[size_t(uniform(items.size() - 1))];
    }
    template <class T>
    T choose(std::initializer_list<T> items) {
        return choose(std::span<const T>(items.begin(), items.size()));
    }

private:
    uint64_t s_[4] = {};
    uint64_t seed_ = 0;
    // An integer 0..max inclusive.
    uint64_t uniform(uint64_t max);
};

// The process-wide generator the game draws from.
random_generator& rng();

} // namespace bw
