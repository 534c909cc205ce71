#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/span.h"

using namespace bw::gfx;

namespace {

uint32_t ch(uint32_t p, int i) { return (p >> (8 * i)) & 255; }
uint32_t div255r(uint32_t x) { return (2 * x + 255) / 510; }  // round half up of x / 255

// "Over" blending straight from its definition, with the texel first multiplied by `mod`.
uint32_t over(uint32_t d, uint32_t t, uint32_t mod) {
    uint32_t s[4];
    for (int i = 0; i < 4; ++i) s[i] = div255r(ch(t, i) * ch(mod, i));
    uint32_t a = s[3], out = 0;
    for (int i = 0; i < 3; ++i) out |= div255r(s[i] * a + ch(d, i) * (255 - a)) << (8 * i);
    return out | (a + div255r(ch(d, 3) * (255 - a))) << 24;
}

uint32_t texel(std::mt19937& rng) {
    uint32_t c = rng() & 0xFFFFFF;
    switch (rng() % 4) {
    case 0: return c;  // transparent, colour bits set
    case 1: return c | 0xFF000000u;
    default: return c | (rng() & 0xFF000000u);
    }
}

} // namespace

TEST(CanvasSpans, KernelsMatchTheBlendFormulaForEveryAlphaPair) {
    // Every source alpha against every target alpha, plain and tinted, contiguous source.
    for (uint32_t mod : {0xFFFFFFFFu, 0xB4FF7F20u}) {
        std::vector<uint32_t> src(256), dst(256), want(256);
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t i = 0; i < 256; ++i) {
                src[i] = a << 24 | (i * 0x9E3779B1u >> 8 & 0xFFFFFF);
                dst[i] = i << 24 | (i * 0x85EBCA6Bu >> 8 & 0xFFFFFF);
                want[i] = over(dst[i], src[i], mod);
            }
            blend_over_span(dst.data(), dst.size(), src.data(), 256, mod);
            ASSERT_EQ(dst, want) << "alpha " << a << " mod " << std::hex << mod;
        }
    }
    // Every run length and tail, with and without room for a whole block past the run; the
    // pixels around the run must not change.
    std::mt19937 rng(3);
    std::vector<uint32_t> tex(128);  // 16 x 8
    for (auto& t : tex) t = texel(rng);
    std::vector<int> col(40);
    for (size_t i = 0; i < col.size(); ++i) col[i] = int((i * 7) % 128);
    for (int kind = 0; kind < 3; ++kind)
        for (int n = 0; n <= 33; ++n)
            for (int room_extra : {0, 8}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n << " extra " << room_extra);
                std::vector<uint32_t> dst(size_t(n + 2 + room_extra));
                for (auto& d : dst) d = rng();
                std::vector<uint32_t> want = dst;
                uint32_t mod = n % 2 ? 0xFFFFFFFFu : 0xC0FFA040u;
                // Stepped: from (0, 0.5) by (0.4375, 0.1875) texels per pixel, inside the 16x8 texture.
                auto stepped = [&](uint32_t k) { return tex[size_t((0x8000u + k * 0x3000u) >> 16) * 16 + ((k * 0x7000u) >> 16)]; };
                for (int k = 0; k < n; ++k) {
                    uint32_t t = kind == 0 ? tex[size_t(k)] : kind == 1 ? tex[size_t(col[size_t(k)])] : stepped(uint32_t(k));
                    want[size_t(k + 1)] = over(want[size_t(k + 1)], t, mod);
                }
                size_t room = dst.size() - 1;
                if (kind == 0) blend_over_span(dst.data() + 1, room, tex.data(), n, mod);
                if (kind == 1) blend_over_indexed(dst.data() + 1, room, tex.data(), col.data(), n, mod);
                if (kind == 2) blend_over_stepped(dst.data() + 1, room, tex.data(), 16, 0, 0x8000u, 0x7000u, 0x3000u, n, mod);
                ASSERT_EQ(dst, want);
            }
    // A row stepped along, its texel number growing by 0.4375 a pixel: rows short enough to be
    // held in registers and one that is not, every tail.
    for (int len : {5, 13, 24, 32, 40})
        for (int n = 0; n <= 33; n += (n < 17 ? 1 : 8)) {
            SCOPED_TRACE(testing::Message() << "row of " << len << " n " << n);
            std::vector<uint32_t> row(static_cast<size_t>(len));
            for (auto& t : row) t = texel(rng);
            const uint32_t u0 = 0x4000u, du = uint32_t(len - 1) * 0x10000u / 34u;
            for (uint32_t mod : {0xFFFFFFFFu, 0xC0FFA040u}) {
                std::vector<uint32_t> dst(size_t(n) + 9);
                for (auto& d : dst) d = rng();
                std::vector<uint32_t> want = dst;
                for (int k = 0; k < n; ++k) want[size_t(k)] = over(want[size_t(k)], row[(u0 + uint32_t(k) * du) >> 16], mod);
                blend_over_stepped_row(dst.data(), dst.size() - size_t(n % 2) * 9, row.data(), len, u0, du, n, mod);
                ASSERT_EQ(dst, want);
            }
        }
}

TEST(CanvasSpans, TexturedDrawsBlendEveryTexelOnce) {
    // A 37x5 image (odd width: every run has a tail) drawn flush against the target's bottom-right
    // corner, unscaled, doubled, half-turned and quarter-turned; each path of the rasteriser.
    std::mt19937 rng(11);
    Image img(37, 5);
    for (auto& p : img.px) p = texel(rng);
    Image bg(80, 12);
    for (auto& p : bg.px) p = rng();
    struct Case { const char* name; double x, y, scale, angle; };
    const Case cases[] = {{"plain", 43, 7, 1, 0}, {"doubled", 6, 2, 2, 0}, {"half turn", 80, 12, 1, 180},
                          {"quarter turn", 75, 37, 1, 90}};
    const uint32_t blend = 0x40C0FF;
    const double alpha = 0.75;
    const uint32_t mod = rgba(blend, alpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image got = bg, want = bg;
        Canvas cv(&got);
        cv.draw_image(img, c.x, c.y, c.scale, c.scale, c.angle, blend, alpha);
        int x0 = int(c.x), y0 = int(c.y), s = int(c.scale);
        for (int j = 0; j < img.h; ++j)
            for (int i = 0; i < img.w; ++i)
                for (int q = 0; q < s * s; ++q) {
                    int px = x0 + s * i + q % s, py = y0 + s * j + q / s;
                    if (c.angle == 180) { px = x0 - i - 1; py = y0 - j - 1; }
                    if (c.angle == 90) { px = x0 + j; py = y0 - i - 1; }
                    if (px < 0 || py < 0 || px >= want.w || py >= want.h) continue;
                    want.at(px, py) = over(want.at(px, py), img.at(i, j), mod);
                }
        for (int y = 0; y < got.h; ++y)
            for (int x = 0; x < got.w; ++x)
                ASSERT_EQ(got.at(x, y), want.at(x, y)) << "pixel " << x << "," << y;
    }
}

TEST(CanvasSpans, TurnedDrawsMatchThePixelByPixelPath) {
    // The alpha test at 0 drops exactly the texels plain blending leaves alone, and sends every
    // draw down the rasteriser's pixel-by-pixel path: a reference for the span kernels (gathered
    // texels, opaque blocks, tails) and for the one-run fills of turned flat shapes.
    std::mt19937 rng(21);
    Image tex(13, 9);
    for (int y = 0; y < tex.h; ++y)
        for (int x = 0; x < tex.w; ++x) tex.at(x, y) = x >= 3 && x < 10 ? 0xFF000000u | (rng() & 0xFFFFFF) : texel(rng);
    Image bg(61, 47);
    for (auto& p : bg.px) p = rng();
    struct Case { double x, y, xs, ys, angle; uint32_t blend; double alpha; };
    const Case cases[] = {{30, 20, 1, 1, 17, 0xFFFFFF, 1},      {30, 20, 2, 3, 33.3, 0xFFFFFF, 1},
                          {55, 40, 2.5, 1.3, 102, 0x40C0FF, 0.6}, {5, 44, 0.7, 4, 200, 0xFFFFFF, 0.5},
                          {-3, 10, 3, 2, 301, 0xFFFFFF, 1},    {40, 46, 4, 4, -45, 0x8080FF, 1}};
    auto draw_both = [&](auto&& draw) {
        Image plain = bg, ref = bg;
        Canvas a(&plain), b(&ref);
        b.set_alpha_test(true, 0);
        draw(a);
        draw(b);
        for (int y = 0; y < bg.h; ++y)
            for (int x = 0; x < bg.w; ++x) ASSERT_EQ(plain.at(x, y), ref.at(x, y)) << "pixel " << x << "," << y;
    };
    // A beam's kind of sprite too: every row alike, which turned draws need not step down.
    Sprite column;
    column.width = 13;
    column.height = 30;
    column.xorigin = 6;
    Image col(13, 30);
    for (int y = 0; y < col.h; ++y)
        for (int x = 0; x < col.w; ++x) col.at(x, y) = tex.at(x, 0);
    column.frames.push_back(col);
    column.note_alike_rows();
    ASSERT_TRUE(column.rows_alike(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image at angle " << c.angle << " scale " << c.xs << "x" << c.ys);
        draw_both([&](Canvas& cv) { cv.draw_image(tex, c.x, c.y, c.xs, c.ys, c.angle, c.blend, c.alpha); });
        draw_both([&](Canvas& cv) { cv.draw_sprite(column, 0, c.x, c.y, c.xs, c.ys, c.angle, c.blend, c.alpha); });
    }
    for (double width : {1.0, 2.5, 5.0})
        for (double alpha : {1.0, 0.4}) {
            SCOPED_TRACE(testing::Message() << "lines of width " << width << " alpha " << alpha);
            draw_both([&](Canvas& cv) {
                cv.set_alpha(alpha);
                cv.draw_line(-10, 30, 70, 12, width);
                cv.draw_line(20, -5, 31, 60, width);
                cv.draw_line(59, 44, 3, 46, width);
                cv.draw_line(2, 2, 40, 40, width);  // edges through pixel centres: the ends are close calls
                cv.draw_line(50, 3, 10, 23, width);
            });
        }
}
