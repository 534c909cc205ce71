#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "gfx/canvas.h"

using namespace bw::gfx;

namespace {

constexpr uint32_t BG = 0xFF000000u;  // opaque black
constexpr uint32_t A = 0xFF0000FFu, B = 0xFF00FF00u, C = 0xFFFF0000u, D = 0xFFFFFFFFu;

// 2x2 sprite, texels A B / C D, so every flip and turn is visible.
Sprite quad_sprite(int ox = 0, int oy = 0) {
    Sprite s;
    s.width = s.height = 2;
    s.xorigin = ox;
    s.yorigin = oy;
    Image f(2, 2);
    f.at(0, 0) = A; f.at(1, 0) = B; f.at(0, 1) = C; f.at(1, 1) = D;
    s.frames.push_back(f);
    return s;
}

struct Px { int x, y; uint32_t c; };

Image expect(int w, int h, std::vector<Px> px) {
    Image e(w, h, BG);
    for (const Px& p : px) e.at(p.x, p.y) = p.c;
    return e;
}

void same_frame(const Image& got, const Image& want) {
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            ASSERT_EQ(got.at(x, y), want.at(x, y)) << "pixel " << x << "," << y;
}

} // namespace

TEST(CanvasSprite, ScalesFlipsAndQuarterTurnsAreExact) {
    struct Case { const char* name; int ox, oy; double xs, ys, angle; std::vector<Px> px; };
    const std::vector<Case> cases = {
        {"plain", 0, 0, 1, 1, 0, {{4, 4, A}, {5, 4, B}, {4, 5, C}, {5, 5, D}}},
        {"origin", 1, 1, 1, 1, 0, {{3, 3, A}, {4, 3, B}, {3, 4, C}, {4, 4, D}}},
        {"mirror x", 0, 0, -1, 1, 0, {{3, 4, A}, {2, 4, B}, {3, 5, C}, {2, 5, D}}},
        {"mirror y", 0, 0, 1, -1, 0, {{4, 3, A}, {5, 3, B}, {4, 2, C}, {5, 2, D}}},
        {"90 ccw", 0, 0, 1, 1, 90, {{4, 3, A}, {4, 2, B}, {5, 3, C}, {5, 2, D}}},
        {"180", 0, 0, 1, 1, 180, {{3, 3, A}, {2, 3, B}, {3, 2, C}, {2, 2, D}}},
        {"-90 is 270", 0, 0, 1, 1, -90, {{3, 4, A}, {3, 5, B}, {2, 4, C}, {2, 5, D}}},
        {"scale 2x1", 0, 0, 2, 1, 0, {{4, 4, A}, {5, 4, A}, {6, 4, B}, {7, 4, B}, {4, 5, C}, {5, 5, C},
                                      {6, 5, D}, {7, 5, D}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(10, 10, BG);
        Canvas cv(&img);
        cv.draw_sprite(quad_sprite(c.ox, c.oy), 0, 4, 4, c.xs, c.ys, c.angle);
        same_frame(img, expect(10, 10, c.px));
    }
}

TEST(CanvasSprite, FortyFiveDegreesCoversTheRotatedSquare) {
    Sprite s;
    s.width = s.height = 8;
    s.xorigin = s.yorigin = 4;
    s.frames.push_back(Image(8, 8, 0xFFFFFFFFu));
    Image img(20, 20, BG);
    Canvas cv(&img);
    cv.draw_sprite(s, 0, 10, 10, 1, 1, 45);
    int lit = 0;
    for (uint32_t p : img.px) lit += p == 0xFFFFFFFFu;
    EXPECT_NEAR(lit, 64, 6);
    // A diamond: the tips lie on the axes through the centre, the square's corners are empty.
    EXPECT_EQ(img.at(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(5, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(4, 10), BG);
    EXPECT_EQ(img.at(6, 6), BG);
}

TEST(CanvasSprite, BlendColourAlphaAndFrameWrap) {
    Sprite s = quad_sprite();
    Image second(2, 2, 0xFF808080u);
    s.frames.push_back(second);
    Image img(4, 4, BG);
    Canvas cv(&img);
    cv.draw_sprite(s, 3, 0, 0);  // frame 3 of 2 is frame 1
    EXPECT_EQ(img.at(0, 0), 0xFF808080u);
    img.clear(BG);
    cv.draw_sprite(s, 0, 0, 0, 1, 1, 0, 0x0000FF, 1);  // red tint keeps only red
    EXPECT_EQ(img.at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(img.at(1, 0), BG);
    img.clear(BG);
    cv.draw_sprite(s, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0.5);
    EXPECT_EQ(img.at(1, 1), 0xFF808080u);
}

TEST(CanvasBlend, ModesAndFactorPairs) {
    using F = BlendFactor;
    struct Case { const char* name; BlendMode mode; F s, d; uint32_t dst, src_bgr; double src_a; uint32_t want; };
    const std::vector<Case> cases = {
        {"normal half", BlendMode::normal, F::one, F::zero, 0xFFFF0000u, 0x0000FF, 128 / 255.0, 0xFF7F0080u},
        {"normal over clear", BlendMode::normal, F::one, F::zero, 0x00000000u, 0x00FF00, 0.5, 0x80008000u},
        {"additive saturates", BlendMode::additive, F::one, F::zero, 0xFF646464u, 0x0032C8, 1, 0xFF6496FFu},
        {"replace", BlendMode::factors, F::one, F::zero, 0xFFFFFFFFu, 0x123456, 128 / 255.0, 0x80123456u},
        {"dest alpha 0 keeps dst", BlendMode::factors, F::dest_alpha, F::inv_dest_alpha, 0x00112233u, 0xFFFFFF, 1,
         0x00112233u},
        {"dest alpha 1 takes src", BlendMode::factors, F::dest_alpha, F::inv_dest_alpha, 0xFF112233u, 0x445566, 1,
         0xFF445566u},
        {"multiply", BlendMode::factors, F::zero, F::src_colour, 0xFF3264C8u, 0x00FF80, 1, 0xFF006464u},
        {"invert", BlendMode::factors, F::inv_dest_colour, F::zero, 0xFF3264C8u, 0xFFFFFF, 1, 0x00CD9B37u},
        {"saturate", BlendMode::factors, F::src_alpha_saturate, F::one, 0x80000000u, 0x0000FF, 1, 0xFF00007Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(1, 1, c.dst);
        Canvas cv(&img);
        if (c.mode == BlendMode::factors) cv.set_blend_factors(c.s, c.d);
        else cv.set_blend_mode(c.mode);
        cv.set_colour(c.src_bgr);
        cv.set_alpha(c.src_a);
        cv.draw_point(0, 0);
        EXPECT_EQ(img.at(0, 0), c.want) << std::hex << img.at(0, 0);
    }
}

TEST(CanvasBlend, ColourWriteMaskAndAlphaTest) {
    // Writing only alpha, blending off: the colour stays, the alpha is replaced (the mask trick).
    Image img(3, 1, 0xFF332211u);
    Canvas cv(&img);
    cv.set_colour_write(false, false, false, true);
    cv.set_blend_factors(BlendFactor::one, BlendFactor::zero);
    cv.set_alpha(0);
    cv.draw_point(1, 0);
    EXPECT_EQ(img.at(1, 0), 0x00332211u);
    EXPECT_EQ(img.at(0, 0), 0xFF332211u);
    cv.set_colour_write(true, false, true, false);
    cv.set_colour(0xFFFFFF);
    cv.set_alpha(1);
    cv.draw_point(0, 0);
    EXPECT_EQ(img.at(0, 0), 0xFFFF22FFu);

    // Alpha test drops fragments at or below the reference even where blending would write them.
    Sprite s;
    s.width = 3; s.height = 1;
    Image f(3, 1);
    f.at(0, 0) = 0x000000FFu; f.at(1, 0) = 0x640000FFu; f.at(2, 0) = 0xC80000FFu;
    s.frames.push_back(f);
    Image t(3, 1, 0xFFFFFFFFu);
    Canvas ct(&t);
    ct.set_blend_factors(BlendFactor::one, BlendFactor::zero);
    ct.set_alpha_test(true, 150);
    ct.draw_sprite(s, 0, 0, 0);
    EXPECT_EQ(t.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.at(2, 0), 0xC80000FFu);
}

TEST(CanvasTargets, SurfacePartClipAndViews) {
    Image screen(8, 8, BG);
    Image surf(8, 8, 0);
    Canvas cv(&screen);
    cv.set_view(0, 0, 4, 4);  // zoom 2 on the screen
    ASSERT_TRUE(cv.push_target(&surf));
    cv.draw_rectangle(0, 0, 7, 7);  // identity inside the surface: fills all of it
    ASSERT_TRUE(cv.pop_target());
    EXPECT_FALSE(cv.pop_target());
    for (uint32_t p : surf.px) ASSERT_EQ(p, 0xFFFFFFFFu);

    // Back on the screen with zoom 2: the part (2, 2, 2, 1) of the surface at world (1, 1).
    cv.draw_image_part(surf, 2, 2, 2, 1, 1, 1);
    Image want(8, 8, BG);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 6; ++x) want.at(x, y) = 0xFFFFFFFFu;
    same_frame(screen, want);

    // Clip rectangle in target pixels.
    screen.clear(BG);
    cv.set_identity();
    cv.set_clip(2, 3, 3, 2);
    cv.draw_rectangle(0, 0, 7, 7);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool in = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(screen.at(x, y) == 0xFFFFFFFFu, in) << x << "," << y;
            lit += in;
        }
    EXPECT_EQ(lit, 6);
}

TEST(CanvasTargets, ViewAngleAndMirror) {
    // A 90-degree view turns the picture counterclockwise: world right becomes screen up.
    Image img(9, 9, BG);
    Canvas cv(&img);
    cv.set_view(0, 0, 9, 9, 90);
    cv.draw_point(7, 4);
    EXPECT_EQ(img.at(4, 1), 0xFFFFFFFFu);
    img.clear(BG);
    cv.set_view(0, 0, 9, 9, 0, true, false);
    cv.draw_point(1, 2);
    EXPECT_EQ(img.at(7, 2), 0xFFFFFFFFu);
}

TEST(CanvasPrimitives, ShapesCoverTheirPixels) {
    auto lit = [](const Image& im) {
        std::vector<int> v;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x)
                if (im.at(x, y) != BG) v.push_back(y * 100 + x);
        return v;
    };
    Image img(12, 12, BG);
    Canvas cv(&img);
    cv.draw_rectangle(2, 3, 4, 5);  // corners inclusive: 3x3
    EXPECT_EQ(lit(img), (std::vector<int>{302, 303, 304, 402, 403, 404, 502, 503, 504}));
    img.clear(BG);
    cv.draw_rectangle(2, 3, 4, 5, true);
    EXPECT_EQ(lit(img).size(), 8u);
    EXPECT_EQ(img.at(3, 4), BG);
    img.clear(BG);
    cv.draw_line(1, 6, 5, 6);
    EXPECT_EQ(lit(img), (std::vector<int>{601, 602, 603, 604, 605}));
    img.clear(BG);
    cv.draw_line(1, 1, 8, 8, 3);  // thick diagonal: continuous band, symmetric about the diagonal
    for (int i = 1; i <= 8; ++i) EXPECT_NE(img.at(i, i), BG);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(img.at(x, y), img.at(y, x));
    img.clear(BG);
    cv.draw_ellipse(1, 1, 9, 9);  // 9x9 box centred on pixel 5: mirror-symmetric both ways
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x) {
            EXPECT_EQ(img.at(x, y), img.at(10 - x, y));
            EXPECT_EQ(img.at(x, y), img.at(x, 10 - y));
        }
    EXPECT_NE(img.at(5, 1), BG);
    EXPECT_EQ(img.at(1, 1), BG);
    img.clear(BG);
    cv.draw_roundrect(0, 0, 9, 9, 3);
    EXPECT_EQ(img.at(0, 0), BG);
    EXPECT_NE(img.at(5, 0), BG);
    EXPECT_NE(img.at(5, 5), BG);
    img.clear(BG);
    cv.draw_triangle(0, 0, 10, 0, 0, 10);
    EXPECT_NE(img.at(1, 1), BG);
    EXPECT_EQ(img.at(8, 8), BG);
    EXPECT_EQ(lit(img).size(), 55u);
}

TEST(CanvasPrimitives, GradientRectangleRunsBetweenItsColours) {
    Image img(4, 2, BG);
    Canvas cv(&img);
    cv.draw_rectangle_gradient(0, 0, 3, 1, 0x000000, 0x0000FF, false);
    // Left to right over four pixel centres: 1/8, 3/8, 5/8, 7/8 of the way.
    EXPECT_EQ(img.at(0, 0), 0xFF000020u);
    EXPECT_EQ(img.at(3, 1), 0xFF0000DFu);
    EXPECT_LT(img.at(1, 0) & 255, img.at(2, 0) & 255);
}

// Top to bottom, each row takes one colour worked out for it: the same bytes as blending the four
// corners at every pixel centre, also when the view turns the rows across the screen.
TEST(CanvasPrimitives, VerticalGradientRowsMatchTheCornerBlendAtEveryPixel) {
    const uint32_t top = 0x0A0606, bottom = 0x12141E;
    auto want = [&](double t) {
        uint32_t out = 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            const double a = (top >> sh) & 255, b = (bottom >> sh) & 255;
            out |= uint32_t(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))) << sh;
        }
        return out;
    };
    Image img(96, 54, BG);
    Canvas cv(&img);
    cv.draw_rectangle_gradient(0, 0, 95, 53, top, bottom, true);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 96; x += 19) ASSERT_EQ(img.at(x, y), want((y + 0.5) / 54)) << x << "," << y;
    // A quarter turn of the view: rows of the rectangle become columns of the image.
    Image turned(54, 96, BG);
    Canvas tc(&turned);
    tc.set_view(0, 0, 96, 54, 90);
    tc.draw_rectangle_gradient(0, 0, 95, 53, top, bottom, true);
    std::set<uint32_t> seen;
    for (int x = 0; x < 54; ++x) {
        seen.clear();
        for (int y = 2; y < 94; ++y) seen.insert(turned.at(x, y));
        EXPECT_EQ(seen.size(), 1u) << "column " << x;
    }
}

// An ellipse covers the pixels whose centres pass the test of its equation, drawn one by one or
// with the column and row terms shared: filled and outlined, at odd places and under a zoomed
// view (where neighbouring pixels share a texel column but not its coordinate).
TEST(CanvasPrimitives, EllipsesCoverExactlyThePixelsTheirEquationAccepts) {
    struct Case { double x1, y1, x2, y2; bool outline; double zoom; };
    for (const Case& k : {Case{3, 4, 40, 21, false, 1}, Case{2.5, 1.25, 37.75, 30.5, true, 1},
                          Case{-6, 5, 20, 44, false, 1}, Case{4, 3, 25, 17, true, 2}, Case{1, 1, 30, 9, false, 2}}) {
        Image img(48, 48, BG);
        Canvas cv(&img);
        if (k.zoom != 1) cv.set_view(0, 0, 48 / k.zoom, 48 / k.zoom);
        cv.draw_ellipse(k.x1, k.y1, k.x2, k.y2, k.outline);
        const double bx = std::min(k.x1, k.x2), by = std::min(k.y1, k.y2);
        const double w = std::fabs(k.x2 - k.x1) + 1, h = std::fabs(k.y2 - k.y1) + 1;
        const double rx = w / 2, ry = h / 2;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const double u = (x + 0.5) / k.zoom - bx, v = (y + 0.5) / k.zoom - by;
                bool in = u >= 0 && u < w && v >= 0 && v < h;
                const double ex = (u - rx) / rx, ey = (v - ry) / ry;
                in = in && !(ex * ex + ey * ey > 1);
                if (in && k.outline) {
                    const double ix = (u - rx) / (rx - 1), iy = (v - ry) / (ry - 1);
                    in = !(ix * ix + iy * iy < 1);
                }
                ASSERT_EQ(img.at(x, y) != BG, in) << k.x1 << " " << k.y1 << " at " << x << "," << y;
            }
    }
}

TEST(CanvasReadback, CopyRegionClipsToBothImages) {
    Image src(4, 4);
    for (int i = 0; i < 16; ++i) src.px[size_t(i)] = uint32_t(i);
    Image dst(3, 3, 99);
    copy_region(src, 1, 1, 10, 10, dst, 1, 1);
    EXPECT_EQ(dst.at(0, 0), 99u);
    EXPECT_EQ(dst.at(1, 1), 5u);
    EXPECT_EQ(dst.at(2, 2), 10u);
    copy_region(src, -1, 0, 2, 1, dst, 0, 0);  // only src column 0 exists
    EXPECT_EQ(dst.at(1, 0), 0u);
    EXPECT_EQ(dst.at(0, 0), 99u);
}

// With rasterising off every way of putting pixels down (clears included) leaves both the screen and a pushed
// surface alone, while the target stack still behaves, and it all draws again once back on.
TEST(Canvas, RasterisingOffTouchesNoPixel) {
    Image screen(8, 8, BG), surf(4, 4, BG), src(8, 8, A);
    Canvas cv(&screen);
    Sprite s = quad_sprite();
    Font f;
    f.make_placeholder();
    cv.set_font(&f);
    set_rasterising(false);
    cv.clear(D);
    cv.draw_rectangle(0, 0, 7, 7);
    cv.draw_sprite(s, 0, 1, 1, 2, 2);
    cv.draw_text(0, 0, "Hi");
    ASSERT_TRUE(cv.push_target(&surf));
    cv.draw_circle(2, 2, 2);
    EXPECT_EQ(&cv.target(), &surf);
    ASSERT_TRUE(cv.pop_target());
    copy_region(src, 0, 0, 8, 8, screen, 0, 0);
    surf.clear(D);
    // A worker making art meanwhile draws as usual.
    Image art(4, 4, BG);
    std::thread([&art] {
        Canvas wc(&art);
        wc.clear(D);
    }).join();
    same_frame(art, Image(4, 4, D));
    set_rasterising(true);
    same_frame(screen, Image(8, 8, BG));
    same_frame(surf, Image(4, 4, BG));
    cv.draw_rectangle(0, 0, 0, 0);
    EXPECT_EQ(screen.at(0, 0), D);
}

// Flat colours (a uniform sprite stretched over the screen, a filled rectangle) are blended row
// by row; each must give exactly the pixels of the per-pixel path, which an alpha test that
// passes every visible fragment takes instead.
TEST(CanvasBlend, FlatFillsMatchThePerPixelPath) {
    struct Case {
        const char* name;
        uint32_t texel;  // 0: a rectangle in the draw colour
        uint32_t blend;
        double alpha, xs, ys;  // a rectangle's width is xs
    } cases[] = {
        {"opaque cover", 0xFF000000u, 0xFFFFFF, 1, 80, 80},
        {"fading cover", 0xFF000000u, 0xFFFFFF, 0.37, 80, 80},
        {"tinted half-alpha texel", 0x80C08040u, 0x40A0FF, 0.8, 7.5, 13.25},
        {"transparent texel", 0x00FFFFFFu, 0xFFFFFF, 1, 20, 20},
        {"mirrored", 0xFF3366CCu, 0xFFFFFF, 0.5, -33, 21},
        {"opaque rectangle", 0, 0x123456, 1, 73.2, 0},
        {"translucent rectangle", 0, 0x123456, 0.6, 73.2, 0},
        {"translucent column", 0, 0x654321, 0.6, 1, 0},
    };
    Image bg(97, 61);
    uint32_t seed = 12345;
    for (uint32_t& p : bg.px) p = seed = seed * 1664525u + 1013904223u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite s;
        s.width = 8;
        s.height = 6;
        s.frames.push_back(Image(8, 6, c.texel));
        Image out[2] = {bg, bg};
        for (int k = 0; k < 2; ++k) {
            Canvas cv(&out[k]);
            cv.set_alpha_test(k == 1, 0);
            if (c.texel) {
                cv.draw_sprite(s, 0, 48.3, 2.6, c.xs, c.ys, 0, c.blend, c.alpha);
            } else {
                cv.set_colour(c.blend);
                cv.set_alpha(c.alpha);
                cv.draw_rectangle(5, 4.5, 5 + c.xs, 90);
            }
        }
        if (c.texel == 0 || c.texel >> 24) EXPECT_NE(out[0].px, bg.px);
        else EXPECT_EQ(out[0].px, bg.px);
        same_frame(out[0], out[1]);
    }
}

// A window on a target keeps every draw inside it, and inside it each pixel is exactly what the
// draw gives without one: rotated texture runs and rotated shapes start where they would anyway.
TEST(CanvasTargets, WindowKeepsDrawsInsideAndPixelsExact) {
    Sprite s;
    s.width = 61;
    s.height = 47;
    s.xorigin = 30;
    s.yorigin = 23;
    Image tex(61, 47);
    uint32_t seed = 777;
    for (uint32_t& p : tex.px) p = (seed = seed * 1664525u + 1013904223u) | 0x40000000u;
    s.frames.push_back(tex);
    struct Case {
        const char* name;
        void (*draw)(Canvas&, const Sprite&);
    } cases[] = {
        {"rotated sprites", [](Canvas& c, const Sprite& sp) {
            for (int i = 0; i < 40; ++i)
                c.draw_sprite(sp, 0, 30 + i * 0.61, 25 + i * 0.37, 0.4 + i * 0.047, -0.5 - i * 0.031, 7.3 + i * 8.9, 0xC0FFA0, 0.8);
        }},
        {"scaled sprite", [](Canvas& c, const Sprite& sp) { c.draw_sprite(sp, 0, 37.5, 30.2, 1.3, 1.1); }},
        {"rotated rectangle", [](Canvas& c, const Sprite&) {
            c.set_view(0, 0, 80, 60, 21.5);
            c.set_alpha(0.6);
            c.draw_rectangle_colour(10, 8, 66, 49, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF);
        }},
        {"rays", [](Canvas& c, const Sprite&) {
            c.set_alpha(0.7);
            for (int k = 0; k < 90; ++k) c.draw_line(40, 30, 40 + 70 * std::sin(k * 0.0698), 30 + 70 * std::cos(k * 0.0698), 1 + k % 3);
        }},
        {"ellipse outline", [](Canvas& c, const Sprite&) { c.draw_ellipse(5, 6, 71, 52, true); }},
        {"clipped by hand too", [](Canvas& c, const Sprite& sp) {
            c.set_clip(25, 0, 40, 60);
            c.draw_sprite(sp, 0, 40, 30, 0.9, 0.9, 70);
        }},
    };
    const int wx = 31, wy = 17, ww = 23, wh = 19;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Image screen(80, 60, BG), plain(80, 60, 0x11223344u), windowed(80, 60, 0x11223344u);
        Canvas cv(&screen);
        for (Image* img : {&plain, &windowed}) {
            if (img == &windowed) cv.set_window(img, wx, wy, ww, wh);
            ASSERT_TRUE(cv.push_target(img));
            k.draw(cv, s);
            ASSERT_TRUE(cv.pop_target());
            cv.reset_state();
            cv.set_identity();
        }
        EXPECT_NE(plain.px, Image(80, 60, 0x11223344u).px);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool in = x >= wx && x < wx + ww && y >= wy && y < wy + wh;
                ASSERT_EQ(windowed.at(x, y), in ? plain.at(x, y) : 0x11223344u) << x << "," << y;
            }
        // Taken off again, the window no longer limits the draw.
        Image again(80, 60, 0x11223344u);
        cv.set_window(&again, wx, wy, ww, wh);
        cv.clear_window(&again);
        ASSERT_TRUE(cv.push_target(&again));
        k.draw(cv, s);
        ASSERT_TRUE(cv.pop_target());
        cv.reset_state();
        cv.set_identity();
        EXPECT_EQ(again.px, plain.px);
    }
}
