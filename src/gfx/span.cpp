#include "gfx/span.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define BW_GATHER 1
#endif

namespace bw::gfx {

namespace {

// Eight pixels per step: bytes widened to 16-bit lanes, where s a + d (255 - a) + 128 still fits.
typedef uint32_t v8u32 __attribute__((vector_size(32)));
typedef uint8_t v32u8 __attribute__((vector_size(32)));
typedef uint16_t v32u16 __attribute__((vector_size(64)));
typedef uint64_t v4u64 __attribute__((vector_size(32)));

// Macros rather than helpers: functions taking or returning these vectors would trip ABI warnings.
#define BW_WIDEN(v) __builtin_convertvector((v32u8)(v), v32u16)
#define BW_NARROW(v) ((v8u32)__builtin_convertvector((v), v32u8))
// Exact round(x / 255) for x up to 255 * 255, in any integer or vector type.
#define BW_DIV255(x) ((((x) + 128) + (((x) + 128) >> 8)) >> 8)

constexpr uint64_t kAlpha2 = 0xFF000000FF000000ull;

template <bool Mod>
[[gnu::always_inline]] inline void blend8(uint32_t* d, const v8u32& texels, const v32u16& m) {
    v8u32 sv = texels;
    if constexpr (Mod) sv = BW_NARROW(BW_DIV255(BW_WIDEN(sv) * m));
    // Fully transparent blocks (common around sprites and glyphs) leave dst exactly as the formula
    // would. Opaque blocks gain little from a shortcut of their own and it costs mispredictions.
    v4u64 q = (v4u64)sv & kAlpha2;
    if ((q[0] | q[1] | q[2] | q[3]) == 0) return;
    v8u32 dv;
    std::memcpy(&dv, d, 32);
    v8u32 a = sv >> 24;
    a |= a << 8;
    a |= a << 16;
    // The source's own alpha is weighted by 255 rather than a: round((255 a + da (255 - a)) / 255)
    // equals a + round(da (255 - a) / 255).
    v32u16 x = BW_WIDEN(sv) * BW_WIDEN(a | 0xFF000000u) + BW_WIDEN(dv) * BW_WIDEN(~a);
    v8u32 o = BW_NARROW(BW_DIV255(x));
    std::memcpy(d, &o, 32);
}

// One pixel, same arithmetic with red and blue sharing a 32-bit word as two 16-bit lanes.
template <bool Mod>
[[gnu::always_inline]] inline void blend1(uint32_t& d, uint32_t s, uint32_t mod) {
    if constexpr (Mod) {
        uint32_t r = BW_DIV255((s & 255) * (mod & 255)), g = BW_DIV255(((s >> 8) & 255) * ((mod >> 8) & 255));
        uint32_t b = BW_DIV255(((s >> 16) & 255) * ((mod >> 16) & 255)), a = BW_DIV255((s >> 24) * (mod >> 24));
        s = r | g << 8 | b << 16 | a << 24;
    }
    uint32_t a = s >> 24, ia = 255 - a, dv = d;
    uint32_t rb = (s & 0xFF00FFu) * a + (dv & 0xFF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((s >> 8) & 255) * a + ((dv >> 8) & 255) * ia;
    d = rb | BW_DIV255(g) << 8 | (a + BW_DIV255((dv >> 24) * ia)) << 24;
}

// `fetch` yields texel k of the run. `room` counts the pixels from dst to the end of the target's
// memory: when a whole block fits there, the tail runs as one block whose missing lanes hold
// transparent texels, which leave their pixels exactly as they were.
template <bool Mod, class Fetch>
[[gnu::always_inline]] inline void blend_run(uint32_t* dst, int n, size_t room, uint32_t mod, Fetch& fetch) {
    const v32u16 m = BW_WIDEN(v8u32{} + mod);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        v8u32 sv;
        fetch.block(i, sv);
        blend8<Mod>(dst + i, sv, m);
    }
    if (i == n) return;
    if (size_t(i) + 8 <= room) {
        const int last = n - 1;
        auto lane = [&](int j) { return fetch.one(std::min(i + j, last)); };
        v8u32 sv = {lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7)};
        const v8u32 idx = {0, 1, 2, 3, 4, 5, 6, 7};
        sv &= (v8u32)(idx < uint32_t(n - i));
        blend8<Mod>(dst + i, sv, m);
        return;
    }
    for (; i < n; ++i) blend1<Mod>(dst[i], fetch.one(i), mod);
}

template <class Fetch>
[[gnu::always_inline]] inline void blend_any(uint32_t* dst, int n, size_t room, uint32_t mod, Fetch& fetch) {
    if (mod == 0xFFFFFFFFu) blend_run<false>(dst, n, room, mod, fetch);
    else blend_run<true>(dst, n, room, mod, fetch);
}

struct Contiguous {
    const uint32_t* src;
    [[gnu::always_inline]] void block(int i, v8u32& v) const { std::memcpy(&v, src + i, 32); }
    [[gnu::always_inline]] uint32_t one(int i) const { return src[i]; }
};

struct Indexed {
    const uint32_t* row;
    const int* col;
    [[gnu::always_inline]] void block(int i, v8u32& v) const {
        const int* c = col + i;
        v = v8u32{row[c[0]], row[c[1]], row[c[2]], row[c[3]], row[c[4]], row[c[5]], row[c[6]], row[c[7]]};
    }
    [[gnu::always_inline]] uint32_t one(int i) const { return row[col[i]]; }
};

// Texels are built straight into registers: going through a buffer would stall every wide load
// on the narrow stores that filled it.
struct Stepped {
    const uint32_t* tex;
    size_t stride;
    uint32_t u, v, du, dv;
    [[gnu::always_inline]] uint32_t at(uint32_t k) const {
        return tex[size_t((v + k * dv) >> 16) * stride + size_t((u + k * du) >> 16)];
    }
    [[gnu::always_inline]] void block(int i, v8u32& o) const {
        uint32_t k = uint32_t(i);
        o = v8u32{at(k), at(k + 1), at(k + 2), at(k + 3), at(k + 4), at(k + 5), at(k + 6), at(k + 7)};
    }
    [[gnu::always_inline]] uint32_t one(int i) const { return at(uint32_t(i)); }
};

#ifdef BW_GATHER
// The same texels as Stepped, eight at once: the lanes' coordinates step in vectors and one
// gather fetches a block (scalar fetches cost several instructions a texel). The tail, shorter
// than a block, goes the common way.
template <bool Mod>
[[gnu::target("avx2"), gnu::always_inline]] inline void stepped_gather(uint32_t* dst, size_t room, const uint32_t* tex,
                                                                       size_t stride, uint32_t u, uint32_t v,
                                                                       uint32_t du, uint32_t dv, int n, uint32_t mod) {
    const v32u16 m = BW_WIDEN(v8u32{} + mod);
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lu = _mm256_add_epi32(_mm256_set1_epi32(int(u)), _mm256_mullo_epi32(k, _mm256_set1_epi32(int(du))));
    __m256i lv = _mm256_add_epi32(_mm256_set1_epi32(int(v)), _mm256_mullo_epi32(k, _mm256_set1_epi32(int(dv))));
    const __m256i su = _mm256_set1_epi32(int(du * 8u)), sv = _mm256_set1_epi32(int(dv * 8u));
    const __m256i st = _mm256_set1_epi32(int(stride));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(lv, 16), st), _mm256_srli_epi32(lu, 16));
        const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex), idx, 4);
        // Untinted opaque blocks (the cores of magnified sprites) are the texels themselves.
        if (!Mod && _mm256_testc_si256(g, alpha)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), g);
        else blend8<Mod>(dst + i, (v8u32)g, m);
        lu = _mm256_add_epi32(lu, su);
        lv = _mm256_add_epi32(lv, sv);
    }
    if (i == n) return;
    if (size_t(i) + 8 <= room) {
        // The tail as one more block whose lanes past the run fetch nothing and stay transparent.
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), k);
        const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(lv, 16), st), _mm256_srli_epi32(lu, 16));
        const __m256i g = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(tex), idx, live, 4);
        blend8<Mod>(dst + i, (v8u32)g, m);
        return;
    }
    const uint32_t k0 = uint32_t(i);
    Stepped f{tex, stride, u + k0 * du, v + k0 * dv, du, dv};
    blend_run<Mod>(dst + i, n - i, room - size_t(i), mod, f);
}

[[gnu::target("arch=x86-64-v4")]] void blend_over_stepped_v4(uint32_t* dst, size_t room, const uint32_t* tex, size_t stride,
                                                            uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int n,
                                                            uint32_t mod) {
    if (mod == 0xFFFFFFFFu) stepped_gather<false>(dst, room, tex, stride, u, v, du, dv, n, mod);
    else stepped_gather<true>(dst, room, tex, stride, u, v, du, dv, n, mod);
}

// Texel numbers (the lanes' u >> 16) looked up in a row of 32 held in four registers.
[[gnu::target("arch=x86-64-v4"), gnu::always_inline]] inline __m256i lookup32(__m256i u, __m256i r0, __m256i r1,
                                                                              __m256i r2, __m256i r3) {
    const __m256i t = _mm256_srli_epi32(u, 16);
    return _mm256_mask_blend_epi32(_mm256_cmpgt_epi32_mask(t, _mm256_set1_epi32(15)),
                                   _mm256_permutex2var_epi32(r0, t, r1), _mm256_permutex2var_epi32(r2, t, r3));
}

// Texels of a row of up to 32, looked up in registers instead of gathered.
template <bool Mod>
[[gnu::target("arch=x86-64-v4"), gnu::always_inline]] inline void stepped_lookup(uint32_t* dst, size_t room,
                                                                                 const uint32_t* row, int len,
                                                                                 uint32_t u, uint32_t du, int n,
                                                                                 uint32_t mod) {
    const v32u16 m = BW_WIDEN(v8u32{} + mod);
    // The row in four registers of eight (zeros past its end): the lanes' texel numbers pick from
    // the first two or the last two.
    auto part = [&](int at) { return __mmask8(len <= at ? 0 : len >= at + 8 ? 0xFF : (1u << (len - at)) - 1); };
    const __m256i r0 = _mm256_maskz_loadu_epi32(part(0), row), r1 = _mm256_maskz_loadu_epi32(part(8), row + 8);
    const __m256i r2 = _mm256_maskz_loadu_epi32(part(16), row + 16), r3 = _mm256_maskz_loadu_epi32(part(24), row + 24);
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lu = _mm256_add_epi32(_mm256_set1_epi32(int(u)), _mm256_mullo_epi32(k, _mm256_set1_epi32(int(du))));
    const __m256i su = _mm256_set1_epi32(int(du * 8u));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i g = lookup32(lu, r0, r1, r2, r3);
        if (!Mod && _mm256_testc_si256(g, alpha)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), g);
        else blend8<Mod>(dst + i, (v8u32)g, m);
        lu = _mm256_add_epi32(lu, su);
    }
    if (i == n) return;
    if (size_t(i) + 8 <= room) {
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), k);
        blend8<Mod>(dst + i, (v8u32)_mm256_and_si256(lookup32(lu, r0, r1, r2, r3), live), m);
        return;
    }
    const uint32_t k0 = uint32_t(i);
    Stepped f{row, 0, u + k0 * du, 0, du, 0};
    blend_run<Mod>(dst + i, n - i, room - size_t(i), mod, f);
}

[[gnu::target("arch=x86-64-v4")]] void blend_over_row_v4(uint32_t* dst, size_t room, const uint32_t* row, int len,
                                                        uint32_t u, uint32_t du, int n, uint32_t mod) {
    if (mod == 0xFFFFFFFFu) stepped_lookup<false>(dst, room, row, len, u, du, n, mod);
    else stepped_lookup<true>(dst, room, row, len, u, du, n, mod);
}

[[gnu::target("avx2")]] void blend_over_stepped_avx2(uint32_t* dst, size_t room, const uint32_t* tex, size_t stride,
                                                     uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int n,
                                                     uint32_t mod) {
    if (mod == 0xFFFFFFFFu) stepped_gather<false>(dst, room, tex, stride, u, v, du, dv, n, mod);
    else stepped_gather<true>(dst, room, tex, stride, u, v, du, dv, n, mod);
}
#endif

void blend_over_stepped_plain(uint32_t* dst, size_t room, const uint32_t* tex, size_t stride, uint32_t u, uint32_t v,
                              uint32_t du, uint32_t dv, int n, uint32_t mod) {
    Stepped f{tex, stride, u, v, du, dv};
    blend_any(dst, n, room, mod, f);
}

// Whether all n texels are opaque, looking no further than the first block that is not.
bool opaque_run(const uint32_t* src, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        uint32_t acc = 0xFFFFFFFFu;
        for (int k = 0; k < 16; ++k) acc &= src[i + k];
        if (acc < 0xFF000000u) return false;
    }
    uint32_t acc = 0xFFFFFFFFu;
    for (; i < n; ++i) acc &= src[i];
    return acc >= 0xFF000000u;
}

} // namespace

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void blend_over_span(uint32_t* dst, size_t room, const uint32_t* src, int n, uint32_t mod) {
    // An opaque run over anything is the run itself (whole opaque pictures composited).
    if (mod == 0xFFFFFFFFu && n > 0 && opaque_run(src, n)) {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    Contiguous f{src};
    blend_any(dst, n, room, mod, f);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void blend_over_indexed(uint32_t* dst, size_t room, const uint32_t* row, const int* col, int n, uint32_t mod) {
    Indexed f{row, col};
    blend_any(dst, n, room, mod, f);
}

void blend_over_stepped(uint32_t* dst, size_t room, const uint32_t* tex, size_t stride, uint32_t u, uint32_t v,
                        uint32_t du, uint32_t dv, int n, uint32_t mod) {
#ifdef BW_GATHER
    static const bool v4 = __builtin_cpu_supports("x86-64-v4"), avx2 = __builtin_cpu_supports("avx2");
    if (v4) {
        blend_over_stepped_v4(dst, room, tex, stride, u, v, du, dv, n, mod);
        return;
    }
    if (avx2) {
        blend_over_stepped_avx2(dst, room, tex, stride, u, v, du, dv, n, mod);
        return;
    }
#endif
    blend_over_stepped_plain(dst, room, tex, stride, u, v, du, dv, n, mod);
}

void blend_over_stepped_row(uint32_t* dst, size_t room, const uint32_t* row, int len, uint32_t u, uint32_t du, int n,
                            uint32_t mod) {
#ifdef BW_GATHER
    static const bool v4 = __builtin_cpu_supports("x86-64-v4");
    if (v4 && len <= 32) {
        blend_over_row_v4(dst, room, row, len, u, du, n, mod);
        return;
    }
#endif
    (void)len;
    blend_over_stepped(dst, room, row, 0, u, 0, du, 0, n, mod);
}

// The default optimisation level leaves this loop one pixel at a time.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void fill_span(uint32_t* dst, uint32_t s, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = s;
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void blend_over_const(uint32_t* dst, uint32_t s, int n) {
    const uint32_t a = s >> 24;
    if (a == 0 || n <= 0) return;
    // Opaque: the formula gives the texel itself.
    if (a == 255) { fill_span(dst, s, size_t(n)); return; }
    const v8u32 sv = v8u32{} + s;
    const v32u16 m{};
    int i = 0;
    for (; i + 8 <= n; i += 8) blend8<false>(dst + i, sv, m);
    for (; i < n; ++i) blend1<false>(dst[i], s, 0);
}

} // namespace bw::gfx
