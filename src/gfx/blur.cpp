#include "gfx/blur.h"

#include "gfx/kept_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace bw::gfx {

namespace {

// Two passes of a box whose two end taps weigh a fraction, per axis: a tent-shaped kernel
// whose variance is the Gaussian's (sigma = amount) for any amount, and whose cost per pixel
// does not grow with it (a running sum). Weights are eighths of bytes summing to exactly 256,
// the centre tap taking what rounding leaves, so flat areas stay exactly flat and every sum
// fits in 16 bits.
constexpr int kPasses = 2;
constexpr int kMaxRadius = 6;  // the running sum of 13 bytes still fits in 16 bits (sigma up to about 5)

struct Box {
    int r = 0;
    uint16_t inner = 0, centre = 0, edge = 0;  // weights of 256: each of the 2r+1 taps, extra for the centre, the two ends
};

Box box_for(double amount) {
    Box b;
    if (!(amount > 0)) return b;
    const double v = std::min(amount * amount / kPasses, kMaxRadius * (kMaxRadius + 1) / 3.0 + 2.0);
    auto var = [](int r, double al) {
        return (r * (r + 1) * (2 * r + 1) / 3.0 + 2 * al * (r + 1) * (r + 1)) / (2 * r + 1 + 2 * al);
    };
    while (b.r < kMaxRadius && var(b.r + 1, 0) <= v) ++b.r;
    const double r1 = b.r + 1.0;
    const double al = std::clamp((v * (2 * b.r + 1) - b.r * (b.r + 1) * (2 * b.r + 1) / 3.0) / (2 * r1 * r1 - 2 * v), 0.0, 1.0);
    const double d = 2 * b.r + 1 + 2 * al;
    b.inner = uint16_t(std::floor(256 / d));
    b.edge = uint16_t(std::floor(256 * al / d));
    b.centre = uint16_t(256 - (2 * b.r + 1) * b.inner - 2 * b.edge);
    return b;
}

bool identity(const Box& b) { return b.r == 0 && b.edge == 0; }

// Rows of a box pass down the columns of a grid of bytes (n = row length in bytes), rows clamped
// at the edges. Every loop runs along a row in 16-bit lanes, so it stays in vectors (asked for
// here: the default optimisation level does not vectorise loops like these).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void add_row(uint16_t* __restrict S, const uint8_t* __restrict s, size_t n) {
    for (size_t i = 0; i < n; ++i) S[i] = uint16_t(S[i] + s[i]);
}

// The pass at row `mid` from the running sum S of the 2r + 1 rows around it, `lo` and `hi` being
// r + 1 rows above and below it; then S moves on a row (`gone`, r rows above, leaves it).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void down_row(uint16_t* __restrict S, const uint8_t* __restrict lo, const uint8_t* __restrict hi,
              const uint8_t* __restrict gone, const uint8_t* __restrict mid, uint8_t* __restrict o, size_t n,
              const Box& b) {
    const uint16_t wi = b.inner, wc = b.centre, we = b.edge;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t v = uint16_t(S[i] * wi + mid[i] * wc + (lo[i] + hi[i]) * we + 128);
        o[i] = uint8_t(v >> 8);
        S[i] = uint16_t(S[i] + hi[i] - gone[i]);
    }
}

// A whole pass of h rows from src into dst.
void box_down(const uint8_t* src, uint8_t* dst, size_t n, int h, const Box& b) {
    thread_local std::vector<uint16_t> sum;
    sum.assign(n, 0);
    auto row = [&](int y) { return src + size_t(std::clamp(y, 0, h - 1)) * n; };
    for (int k = -b.r; k <= b.r; ++k) add_row(sum.data(), row(k), n);
    for (int y = 0; y < h; ++y)
        down_row(sum.data(), row(y - b.r - 1), row(y + b.r + 1), row(y - b.r), row(y), dst + size_t(y) * n, n, b);
}

// One box pass along a row of w pixels (4 bytes each): `pad` holds the row with r + 1 copies
// of each end pixel on either side. The 2r + 1 taps are summed in registers in one sweep along
// the row, in 16-bit lanes (a loop per radius, so the compiler unrolls the taps).
template <int R>
__attribute__((always_inline)) inline void box_across_r(const uint8_t* pad, uint8_t* out, size_t n, const Box& b) {
    constexpr size_t c = size_t(R + 1) * 4;
    const uint16_t wi = b.inner, wc = b.centre, we = b.edge;
    const uint8_t* __restrict mid = pad + c;
    uint8_t* __restrict o = out;
    for (size_t i = 0; i < n; ++i) {
        uint16_t sum = 0;
        for (int k = -R; k <= R; ++k) sum = uint16_t(sum + mid[std::ptrdiff_t(i) + k * 4]);
        o[i] = uint8_t(uint16_t(sum * wi + mid[i] * wc + (mid[i - c] + mid[i + c]) * we + 128) >> 8);
    }
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void box_across(const uint8_t* pad, uint8_t* out, int w, const Box& b) {
    const size_t n = size_t(w) * 4;
    switch (b.r) {
    case 0: box_across_r<0>(pad, out, n, b); break;
    case 1: box_across_r<1>(pad, out, n, b); break;
    case 2: box_across_r<2>(pad, out, n, b); break;
    case 3: box_across_r<3>(pad, out, n, b); break;
    case 4: box_across_r<4>(pad, out, n, b); break;
    case 5: box_across_r<5>(pad, out, n, b); break;
    default: box_across_r<kMaxRadius>(pad, out, n, b); break;
    }
    static_assert(kMaxRadius == 6);
}

void pad_row(const uint32_t* row, int w, int r, std::vector<uint32_t>& pad) {
    pad.resize(size_t(w + 2 * r));
    std::fill_n(pad.begin(), r, row[0]);
    std::copy_n(row, w, pad.begin() + r);
    std::fill_n(pad.begin() + r + w, r, row[w - 1]);
}

// One box pass along a row of w pixels, its ends repeated: the middle straight from the row, the
// r + 1 pixels at each end from a short copy with the end pixel repeated beside it.
void pass_across(const uint32_t* src, uint32_t* out, int w, const Box& b) {
    thread_local std::vector<uint32_t> pad;
    auto bytes = [](auto* p) { return reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(p)); };
    const int p = b.r + 1;
    if (w < 4 * p) {
        pad_row(src, w, p, pad);
        box_across(bytes(pad.data()), bytes(out), w, b);
        return;
    }
    box_across(bytes(src), bytes(out + p), w - 2 * p, b);
    pad.assign(size_t(p), src[0]);
    pad.insert(pad.end(), src, src + 2 * p);
    box_across(bytes(pad.data()), bytes(out), p, b);
    pad.assign(src + w - 2 * p, src + w);
    pad.insert(pad.end(), size_t(p), src[w - 1]);
    box_across(bytes(pad.data()), bytes(out + w - p), p, b);
}

// Both horizontal passes of a row of w pixels, from `src` into `dst` (which may be `src`).
void across_row(const uint32_t* src, uint32_t* dst, int w, const Box& b) {
    thread_local std::vector<uint32_t> mid;
    mid.resize(size_t(w));
    pass_across(src, mid.data(), w, b);
    pass_across(mid.data(), dst, w, b);
}

// What every whole blur does first: nothing while not rasterising, a copy for no spread, else
// `out` sized like `in`. False when that was all.
bool start(const Image& in, Image& out, const Box& b) {
    if (!rasterising() || in.empty()) return false;
    if (identity(b)) {
        if (&in != &out) out = in;
        return false;
    }
    if (out.w != in.w || out.h != in.h) out = Image(in.w, in.h);
    return true;
}

} // namespace

void blur_horizontal(const Image& in, Image& out, double amount) {
    const Box b = box_for(amount);
    if (!start(in, out, b)) return;
    // Both passes of a row before the next (in place is safe: the first pass writes a scratch row).
    for (int y = 0; y < in.h; ++y)
        across_row(in.px.data() + size_t(y) * size_t(in.w), out.px.data() + size_t(y) * size_t(in.w), in.w, b);
}

void blur_vertical(const Image& in, Image& out, double amount) {
    const Box b = box_for(amount);
    if (!start(in, out, b)) return;
    const size_t n = size_t(in.w) * 4;
    KeptImage tmp(in.w, in.h, false);  // a fresh screen-sized buffer would cost page faults each time
    auto bytes = [](auto* p) { return reinterpret_cast<uint8_t*>(p); };
    box_down(reinterpret_cast<const uint8_t*>(in.px.data()), bytes(tmp->px.data()), n, in.h, b);
    box_down(bytes(tmp->px.data()), bytes(out.px.data()), n, in.h, b);
    static_assert(kPasses == 2);
}

void blur(const Image& in, Image& out, double amount) {
    const Box b = box_for(amount);
    if (!start(in, out, b)) return;
    // Rows go through the four passes as soon as the rows they need are there, each pass keeping
    // its last rows in a ring: a row of the horizontal passes is made when the first vertical pass
    // reaches r + 1 rows above it, a row of that pass when the second one does. The input row y
    // is read before output row y - 2r - 2 is written, so in place is safe too.
    const int w = in.w, h = in.h, r = b.r, ring = 2 * r + 4;
    const size_t n = size_t(w) * 4;
    thread_local std::vector<uint32_t> rows;
    thread_local std::vector<uint16_t> sums;
    rows.resize(2 * size_t(ring) * size_t(w));
    sums.assign(2 * n, 0);
    uint16_t* s1 = sums.data();
    uint16_t* s2 = s1 + n;
    auto slot = [&](int ring_no, int y) {
        return reinterpret_cast<uint8_t*>(rows.data() + (size_t(ring_no) * size_t(ring) +
                                                         size_t(std::clamp(y, 0, h - 1) % ring)) * size_t(w));
    };
    auto across = [&](int y) { return slot(0, y); };
    auto down = [&](int y) { return slot(1, y); };
    int made_across = 0, made_down = 0;
    auto make_across = [&](int upto) {
        for (upto = std::min(upto, h - 1); made_across <= upto; ++made_across)
            across_row(in.px.data() + size_t(made_across) * size_t(w),
                       reinterpret_cast<uint32_t*>(across(made_across)), w, b);
    };
    auto make_down = [&](int upto) {
        for (upto = std::min(upto, h - 1); made_down <= upto; ++made_down) {
            const int y = made_down;
            make_across(y + r + 1);
            down_row(s1, across(y - r - 1), across(y + r + 1), across(y - r), across(y), down(y), n, b);
        }
    };
    make_across(r);
    for (int k = -r; k <= r; ++k) add_row(s1, across(k), n);
    make_down(r);
    for (int k = -r; k <= r; ++k) add_row(s2, down(k), n);
    for (int y = 0; y < h; ++y) {
        make_down(y + r + 1);
        down_row(s2, down(y - r - 1), down(y + r + 1), down(y - r), down(y),
                 reinterpret_cast<uint8_t*>(out.px.data() + size_t(y) * size_t(w)), n, b);
    }
    static_assert(kPasses == 2);
}

} // namespace bw::gfx
