#include "gfx/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw::gfx {

namespace {

constexpr int kMaxRadius = 48;

// Integer weights summing to exactly 256 so flat areas stay flat and 16-bit sums cannot overflow;
// mirror-symmetric about the centre tap, which convolve relies on.
std::vector<uint16_t> weights(double amount) {
    double sigma = amount;
    int r = std::min(kMaxRadius, int(std::ceil(3 * sigma)));
    if (!(sigma > 0) || r <= 0) return {256};
    std::vector<double> g(size_t(2 * r + 1));
    double sum = 0;
    for (int k = -r; k <= r; ++k) sum += g[size_t(k + r)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<uint16_t> w(g.size());
    int total = 0;
    for (size_t i = 0; i < g.size(); ++i) total += w[i] = uint16_t(std::lround(g[i] / sum * 256));
    w[size_t(r)] = uint16_t(int(w[size_t(r)]) + 256 - total);
    return w;
}

bool prepare(const Image& in, Image& out, Image& copy, const Image*& src) {
    src = &in;
    if (&in == &out) { copy = in; src = &copy; }
    if (out.w != in.w || out.h != in.h) out = Image(in.w, in.h);
    return !in.empty();
}

// out[i] = sum_k w[k] * rows[k][i] over n bytes, 16 at a time with the compiler's portable vector
// types, keeping the sums in registers across all taps. Built twice: with AVX2 where the CPU has
// it, plain otherwise.
typedef uint8_t v16u8 __attribute__((vector_size(16)));
typedef uint16_t v16u16 __attribute__((vector_size(32)));

// The weights are symmetric, so mirrored taps are summed before their one multiply; 16-bit
// arithmetic wraps alike either way, so the result is the same to the bit.
__attribute__((target_clones("avx2", "default")))
void convolve(const uint8_t* const* rows, const uint16_t* w, size_t taps, uint8_t* out, size_t n) {
    const size_t r = taps / 2;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        v16u8 b;
        std::memcpy(&b, rows[r] + i, 16);
        v16u16 a = __builtin_convertvector(b, v16u16) * w[r];
        for (size_t k = 0; k < r; ++k) {
            v16u8 c;
            std::memcpy(&b, rows[k] + i, 16);
            std::memcpy(&c, rows[taps - 1 - k] + i, 16);
            a += (__builtin_convertvector(b, v16u16) + __builtin_convertvector(c, v16u16)) * w[k];
        }
        a = (a + 128) >> 8;
        v16u8 o = __builtin_convertvector(a, v16u8);
        std::memcpy(out + i, &o, 16);
    }
    for (; i < n; ++i) {
        unsigned a = 0;
        for (size_t k = 0; k < taps; ++k) a += unsigned(w[k]) * rows[k][i];
        out[i] = uint8_t((a + 128) >> 8);
    }
}

} // namespace

void blur_horizontal(const Image& in, Image& out, double amount) {
    if (!rasterising()) return;
    Image copy;
    const Image* src;
    if (!prepare(in, out, copy, src)) return;
    std::vector<uint16_t> w = weights(amount);
    if (w.size() == 1) { out.px = src->px; return; }
    const int r = int(w.size() / 2), W = src->w;
    const size_t n = size_t(W) * 4;
    std::vector<uint32_t> pad(size_t(W + 2 * r));
    std::vector<const uint8_t*> rows(w.size());
    for (int y = 0; y < src->h; ++y) {
        const uint32_t* row = src->px.data() + size_t(y) * size_t(W);
        std::fill_n(pad.begin(), r, row[0]);
        std::copy_n(row, W, pad.begin() + r);
        std::fill_n(pad.begin() + r + W, r, row[W - 1]);
        const uint8_t* pb = reinterpret_cast<const uint8_t*>(pad.data());
        for (size_t k = 0; k < w.size(); ++k) rows[k] = pb + k * 4;
        convolve(rows.data(), w.data(), w.size(), reinterpret_cast<uint8_t*>(out.px.data() + size_t(y) * size_t(W)), n);
    }
}

void blur_vertical(const Image& in, Image& out, double amount) {
    if (!rasterising()) return;
    Image copy;
    const Image* src;
    if (!prepare(in, out, copy, src)) return;
    std::vector<uint16_t> w = weights(amount);
    if (w.size() == 1) { out.px = src->px; return; }
    const int r = int(w.size() / 2), W = src->w, H = src->h;
    const size_t n = size_t(W) * 4;
    std::vector<const uint8_t*> rows(w.size());
    const uint8_t* base = reinterpret_cast<const uint8_t*>(src->px.data());
    for (int y = 0; y < H; ++y) {
        for (int k = -r; k <= r; ++k) rows[size_t(k + r)] = base + size_t(std::clamp(y + k, 0, H - 1)) * n;
        convolve(rows.data(), w.data(), w.size(), reinterpret_cast<uint8_t*>(out.px.data() + size_t(y) * size_t(W)), n);
    }
}

} // namespace bw::gfx
