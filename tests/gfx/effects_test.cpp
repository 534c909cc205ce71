/*
 * Checks the blurs and the particle system through exact pixels and counts. The blur tests compare
 * the separate horizontal and vertical passes with each other, with a measured spread and with the
 * combined blur, including calls where source and output are the same image. The particle tests
 * step a seeded system, then read its particles directly or draw them through a canvas. Emitters
 * must be added before a region, stream or burst can refer to them by the returned number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gfx/blur.h"
#include "gfx/canvas.h"
#include "gfx/particles.h"

using namespace bw::gfx;

namespace {
// Width and height swap along with the coordinates, so a second call restores the original layout
// and a column result can be compared with a row result.
Image transpose(const Image& in) {
    Image out(in.h, in.w);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) out.at(y, x) = in.at(x, y);
    return out;
}
int red(uint32_t p) { return int(p & 255); }
} // namespace

TEST(Blur, ZeroCopiesFlatStaysFlatAndPassesAgree) {
    Image dot(21, 9, 0xFF000000u);
    dot.at(10, 4) = 0xFFFFFFFFu;
    Image out;
    blur_horizontal(dot, out, 0);
    EXPECT_EQ(out.px, dot.px);

    // Four different channel values, so mixed-up channels would show as well as edges that darken
    // where the kernel reaches past the image.
    Image flat(7, 5, 0x80402010u), fo;
    blur_horizontal(flat, fo, 2);
    EXPECT_EQ(fo.px, flat.px);
    blur_vertical(flat, fo, 2);
    EXPECT_EQ(fo.px, flat.px);

    // The vertical pass is the horizontal pass on the transposed image.
    Image h, v;
    blur_horizontal(dot, h, 1.5);
    blur_vertical(transpose(dot), v, 1.5);
    EXPECT_EQ(transpose(v).px, h.px);

    // Symmetric spread along the row only, nothing leaks to other rows, total light kept.
    int sum = 0;
    for (int x = 0; x < 21; ++x) {
        EXPECT_EQ(red(h.at(x, 4)), red(h.at(20 - x, 4)));
        EXPECT_EQ(h.at(x, 3), 0xFF000000u);
        sum += red(h.at(x, 4));
    }
    EXPECT_NEAR(sum, 255, 6);
    EXPECT_LT(red(h.at(10, 4)), 255);
    EXPECT_GT(red(h.at(11, 4)), 0);
}

TEST(Blur, SpreadGrowsWithAmountAndInPlaceWorks) {
    Image dot(41, 1, 0xFF000000u);
    dot.at(20, 0) = 0xFF0000FFu;
    // The spread is the kernel's standard deviation: it follows the amount.
    auto spread = [&](double amount) {
        // Square root of the light-weighted mean squared distance from column 20, where the dot
        // sits. Reds of 64, 128, 64 around it would give sqrt(128 / 256), about 0.71.
        Image o;
        blur_horizontal(dot, o, amount);
        double sum = 0, m2 = 0;
        for (int x = 0; x < 41; ++x) {
            sum += red(o.at(x, 0));
            m2 += double(red(o.at(x, 0))) * (x - 20) * (x - 20);
        }
        return std::sqrt(m2 / sum);
    };
    for (double amount : {0.5, 1.0, 1.5, 2.0, 3.0}) EXPECT_NEAR(spread(amount), amount, 0.08 + 0.04 * amount) << amount;
    Image self = dot, ref;
    blur_horizontal(dot, ref, 1);
    blur_horizontal(self, self, 1);
    EXPECT_EQ(self.px, ref.px);
}

TEST(Blur, OneSweepGivesTheBytesOfTheTwoAxes) {
    // Shapes where the clamped edge rows meet (one to three rows), odd sizes, and every radius.
    std::mt19937 rng(5);
    const int sizes[][2] = {{1, 1}, {5, 1}, {1, 6}, {4, 2}, {9, 3}, {17, 11}, {40, 33}};
    for (auto [w, h] : sizes) {
        Image in(w, h);
        for (auto& p : in.px) p = rng();
        for (double amount : {0.0, 0.3, 0.8, 1.07, 1.5, 2.0, 3.3, 6.0}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " amount " << amount);
            // The reference stores whole bytes in mid between the passes, so the combined blur has
            // to reproduce that intermediate rounding too.
            Image mid, want, got;
            blur_horizontal(in, mid, amount);
            blur_vertical(mid, want, amount);
            blur(in, got, amount);
            ASSERT_EQ(got.px, want.px);
            Image self = in;
            blur(self, self, amount);
            ASSERT_EQ(self.px, want.px);
        }
    }
}

namespace {
std::shared_ptr<ParticleType> spark() {
    auto t = std::make_shared<ParticleType>();
    t->life_min = 10; t->life_max = 20;
    t->speed_min = 1; t->speed_max = 2;
    t->dir_min = 0; t->dir_max = 360;
    t->size_min = 1; t->size_max = 3; t->size_wiggle = 0.5;
    t->set_colours(0x0000FF, 0x00FFFF, 0x000000);
    t->alpha_start = 1; t->alpha_end = 0;
    return t;
}
// Twelve steps exceed the shortest life of 10, so particles can expire as well as appear before
// the picture is taken.
Image run(uint64_t seed, int frames) {
    ParticleSystem ps(seed);
    int e = ps.add_emitter();
    ps.set_region(e, 20, 20, 40, 30, ParticleSystem::Region::ellipse);
    ps.stream(e, spark(), 3);
    for (int i = 0; i < frames; ++i) ps.step();
    Image img(64, 64, 0xFF000000u);
    Canvas cv(&img);
    ps.draw(cv);
    return img;
}
} // namespace

TEST(Particles, SameSeedSameFrames) {
    EXPECT_EQ(run(7, 12).px, run(7, 12).px);
    EXPECT_NE(run(7, 12).px, run(8, 12).px);
}

TEST(Particles, LifeRegionGravityAndColourOverLife) {
    auto t = std::make_shared<ParticleType>();
    t->life_min = t->life_max = 5;
    t->gravity = 0.5;  // down
    t->set_colours(0x0000FF, 0xFF0000);
    ParticleSystem ps(3);
    int e = ps.add_emitter();
    ASSERT_TRUE(ps.set_region(e, 10, 10, 20, 12));
    ASSERT_TRUE(ps.burst(e, t, 50));
    // No emitter has this number: the burst must be refused and add nothing, which the count of 50
    // confirms.
    EXPECT_FALSE(ps.burst(e + 1, t, 1));
    ASSERT_EQ(ps.count(), 50u);
    for (const Particle& p : ps.particles()) {
        EXPECT_GE(p.x, 10); EXPECT_LE(p.x, 20);
        EXPECT_GE(p.y, 10); EXPECT_LE(p.y, 12);
    }
    double y0 = ps.particles()[0].y, x0 = ps.particles()[0].x;
    ps.step();
    ps.step();
    // Gravity joins the speed before the move: 0.5 in the first step, 1.0 in the second.
    EXPECT_DOUBLE_EQ(ps.particles()[0].y, y0 + 0.5 + 1.0);  // speed from gravity accumulates
    EXPECT_DOUBLE_EQ(ps.particles()[0].x, x0);

    // First frame in the first colour, last frame in the second.
    ParticleSystem one(1);
    one.create(t, 2, 2);
    Image img(16, 16, 0xFF000000u);
    Canvas cv(&img);
    one.draw(cv);
    EXPECT_EQ(img.at(2, 2), 0xFF0000FFu);
    // Four of five life steps leave the particle in its last frame, fallen by 0.5 + 1 + 1.5 + 2 =
    // 5 to y = 7, still inside the image. The fifth step removes it.
    for (int i = 0; i < 4; ++i) one.step();
    img.clear(0xFF000000u);
    Particle last = one.particles().at(0);
    one.draw(cv);
    EXPECT_EQ(img.at(int(last.x), int(last.y)), 0xFFFF0000u);
    one.step();
    EXPECT_EQ(one.count(), 0u);
    ps.clear();
    EXPECT_EQ(ps.count(), 0u);
}
