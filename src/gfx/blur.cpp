#include "gfx/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw::gfx {

namespace {

constexpr int kMaxRadius = 48;

// Integer weights summing to exactly 256 so flat areas stay flat and 16-bit sums cannot overflow.
std::vector<uint16_t> weights(double amount) {
    double sigma = 1.5 * amount;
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

inline void finish(const uint16_t* acc, uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = uint8_t((unsigned(acc[i]) + 128) >> 8);
}

} // namespace

void blur_horizontal(const Image& in, Image& out, double amount) {
    Image copy;
    const Image* src;
    if (!prepare(in, out, copy, src)) return;
    std::vector<uint16_t> w = weights(amount);
    if (w.size() == 1) { out.px = src->px; return; }
    const int r = int(w.size() / 2), W = src->w;
    const size_t n = size_t(W) * 4;
    std::vector<uint32_t> pad(size_t(W + 2 * r));
    std::vector<uint16_t> acc(n);
    for (int y = 0; y < src->h; ++y) {
        const uint32_t* row = src->px.data() + size_t(y) * size_t(W);
        std::fill_n(pad.begin(), r, row[0]);
        std::copy_n(row, W, pad.begin() + r);
        std::fill_n(pad.begin() + r + W, r, row[W - 1]);
        const uint8_t* pb = reinterpret_cast<const uint8_t*>(pad.data());
        std::fill(acc.begin(), acc.end(), uint16_t(0));
        for (size_t k = 0; k < w.size(); ++k) {
            const uint16_t wk = w[k];
            if (!wk) continue;
            const uint8_t* p = pb + k * 4;
            uint16_t* a = acc.data();
            for (size_t i = 0; i < n; ++i) a[i] = uint16_t(a[i] + wk * p[i]);
        }
        finish(acc.data(), reinterpret_cast<uint8_t*>(out.px.data() + size_t(y) * size_t(W)), n);
    }
}

void blur_vertical(const Image& in, Image& out, double amount) {
    Image copy;
    const Image* src;
    if (!prepare(in, out, copy, src)) return;
    std::vector<uint16_t> w = weights(amount);
    if (w.size() == 1) { out.px = src->px; return; }
    const int r = int(w.size() / 2), W = src->w, H = src->h;
    const size_t n = size_t(W) * 4;
    std::vector<uint16_t> acc(n);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(src->px.data());
    for (int y = 0; y < H; ++y) {
        std::fill(acc.begin(), acc.end(), uint16_t(0));
        for (int k = -r; k <= r; ++k) {
            const uint16_t wk = w[size_t(k + r)];
            if (!wk) continue;
            const uint8_t* p = base + size_t(std::clamp(y + k, 0, H - 1)) * n;
            uint16_t* a = acc.data();
            for (size_t i = 0; i < n; ++i) a[i] = uint16_t(a[i] + wk * p[i]);
        }
        finish(acc.data(), reinterpret_cast<uint8_t*>(out.px.data() + size_t(y) * size_t(W)), n);
    }
}

} // namespace bw::gfx
