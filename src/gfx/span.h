#pragma once
// Span kernels for the rasteriser: "over" blending of whole runs of texels onto a target row,
// eight pixels at a time, built for AVX2 where the CPU has it and plain x86-64 otherwise.
//
// `dst` points into a target whose memory holds `room` pixels from dst on (n at least); pixels
// past the run may be read and rewritten unchanged.
//
// Every texel is first multiplied channel by channel by `mod` (0xFFFFFFFF leaves it as is), then
// per colour channel d = round((s a + d (255 - a)) / 255) and the target alpha becomes
// a + round(da (255 - a) / 255).
#include <cstddef>
#include <cstdint>

namespace bw::gfx {

// Texel k is src[k].
void blend_over_span(uint32_t* dst, size_t room, const uint32_t* src, int n, uint32_t mod);
// Texel k is row[col[k]].
void blend_over_indexed(uint32_t* dst, size_t room, const uint32_t* row, const int* col, int n, uint32_t mod);
// Texel k lies on a 16.16 fixed-point line: tex[((v + k dv) >> 16) * stride + ((u + k du) >> 16)],
// all steps wrapping as unsigned.
void blend_over_stepped(uint32_t* dst, size_t room, const uint32_t* tex, size_t stride, uint32_t u, uint32_t v,
                        uint32_t du, uint32_t dv, int n, uint32_t mod);
// The same for a part whose rows are all alike: texel k is row[(u + k du) >> 16], row holding
// `len` texels.
void blend_over_stepped_row(uint32_t* dst, size_t room, const uint32_t* row, int len, uint32_t u, uint32_t du, int n,
                            uint32_t mod);
// dst[0 .. n) = s, in vectors.
void fill_span(uint32_t* dst, uint32_t s, size_t n);
// Every texel is `s`, already multiplied: a uniform cover or a flat fill.
void blend_over_const(uint32_t* dst, uint32_t s, int n);

} // namespace bw::gfx
