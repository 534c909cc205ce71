/*
 * Turns a seed into four state words and derives the game's random draws from them. The draws all
 * advance the state through next(), so replaying a seed also needs the same draws in the same
 * order. The shared generator from rng() starts with seed 0 until it is reseeded.
 */
#include "runtime/random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace bw {

namespace {

// k must stay within 1..63, since a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Whole-number magnitudes past 2^63 are clamped: no draw needs them and the cast must stay defined.
uint64_t to_count(double d) {
    // Written as a negation so that NaN also gives 0.
    if (!(d > 0)) return 0;
    if (d >= 9.2e18) return uint64_t(9.2e18);
    return uint64_t(d);
}

} // namespace

void random_generator::seed(uint64_t s) {
    seed_ = s;
    uint64_t x = s;
    for (auto& w : s_) w = splitmix64(x);
}

uint32_t random_generator::randomize() {
    uint64_t t = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                 uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint32_t s = uint32_t(splitmix64(t));
    seed(s);
    return s;
}

uint64_t random_generator::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// The full range is handled first because max + 1 would wrap to 0. For max 5 the range is 6 and
// the threshold 4, so draws 0..3 are thrown away and the rest divide evenly among six results.
uint64_t random_generator::uniform(uint64_t max) {
    if (max == std::numeric_limits<uint64_t>::max()) return next();
    uint64_t range = max + 1;
    uint64_t threshold = (0 - range) % range;  // 2^64 mod range: draws below it would bias
    for (;;) {
        uint64_t r = next();
        if (r >= threshold) return r % range;
    }
}

double random_generator::random(double n) { return double(next() >> 11) * 0x1.0p-53 * n; }

double random_generator::irandom(double n) {
    if (n < 0) return -double(uniform(to_count(std::floor(-n))));
    return double(uniform(to_count(std::floor(n))));
}

double random_generator::random_range(double a, double b) { return a + random(b - a); }

double random_generator::irandom_range(double a, double b) {
    double lo = std::round(std::min(a, b)), hi = std::round(std::max(a, b));
    return lo + double(uniform(to_count(hi - lo)));
}

random_generator& rng() {
    static random_generator g;
    return g;
}

} // namespace bw
