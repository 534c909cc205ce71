// The border picture: a dark cavern with the broken towers of a buried city on both sides of
// the game image. Drawn once in code; a 960 x 540 frame is too big to keep as text pixel art.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "runtime/assets.h"

// The border picture keeps the number the border service and the border room draw it by.
const bw::SpriteNumber kBorderNumber("spr_border", 64);

namespace {

// A private generator, so drawing the art never moves the game's own random sequence.
struct Lcg {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    double unit() { return double(next() >> 8) / double(1u << 24); }
    int range(int a, int b) { return a + int(unit() * double(b - a + 1)); }
};

uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

void tower(bw::gfx::Canvas& c, Lcg& g, int x, int w, int top, int bottom, int shade) {
    c.set_colour(rgb(shade, shade, shade + 8));
    c.draw_rectangle(x, top, x + w - 1, bottom);
    // A broken crown: jagged steps bitten out of the top.
    c.set_colour(rgb(8, 8, 12));
    for (int i = 0; i < 3; ++i) {
        const int bw_ = g.range(4, std::max(5, w / 3)), bx = g.range(x, x + w - bw_);
        c.draw_rectangle(bx, top, bx + bw_ - 1, top + g.range(4, 18));
    }
    // A few windows still hold a faint ember glow; most are dark.
    for (int wy = top + 24; wy < bottom - 20; wy += 22) {
        for (int wx = x + 5; wx < x + w - 9; wx += 14) {
            const double r = g.unit();
            if (r < 0.55) continue;
            c.set_colour(r > 0.93 ? rgb(150, 96, 40) : rgb(shade / 2, shade / 2, shade / 2 + 6));
            c.draw_rectangle(wx, wy, wx + 5, wy + 9);
        }
    }
}

void side(bw::gfx::Canvas& c, Lcg& g, int x0, int x1, int far_shade, int near_shade) {
    for (int layer = 0; layer < 2; ++layer) {
        const int shade = layer == 0 ? far_shade : near_shade;
        for (int x = x0; x < x1;) {
            const int w = g.range(22, 46);
            const int top = layer == 0 ? g.range(110, 300) : g.range(250, 420);
            tower(c, g, x, std::min(w, x1 - x), top, 539, shade);
            x += w + g.range(2, 10);
        }
    }
}

void make_corner() {
    if (bw::Assets::get().sprite_id("spr_closed_captions_corner") >= 0) return;
    // A quarter of a rounded corner in white, tinted by the box colour when drawn.
    constexpr int r = 8;
    bw::gfx::Sprite s;
    s.name = "spr_closed_captions_corner";
    s.width = s.height = r;
    bw::gfx::Image img(r, r, 0);
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x) {
            const double dx = r - (x + 0.5), dy = r - (y + 0.5);
            if (dx * dx + dy * dy <= double(r * r)) img.at(x, y) = 0xFFFFFFFFu;
        }
    s.frames.push_back(std::move(img));
    s.compute_bbox_from_alpha();
    bw::Assets::get().add_sprite(std::move(s));
}

}  // namespace

void Border_MakeArt() {
    make_corner();
    if (const bw::gfx::Sprite* have = bw::Assets::get().sprite(64); have && !have->frames.empty() &&
                                                                     have->width == 960)
        return;
    bw::gfx::Image img(960, 540, 0xFF000000u);
    bw::gfx::Canvas c(&img);
    Lcg g{0x5eedu};

    // Cavern air: near black above, a faint warm haze low down where the old streets were.
    c.draw_rectangle_gradient(0, 0, 959, 539, rgb(6, 6, 10), rgb(30, 20, 18), true);
    side(c, g, 0, 160, 24, 40);
    side(c, g, 800, 960, 24, 40);

    // Stalactites hang from the cavern roof across the whole width.
    for (int x = 0; x < 960; x += g.range(6, 18)) {
        const int w = g.range(4, 12), h = g.range(8, 60);
        c.set_colour(rgb(16, 15, 20));
        c.draw_triangle(x, 0, x + w, 0, x + w / 2.0, h);
    }
    // Rubble along the floor.
    for (int i = 0; i < 140; ++i) {
        const int x = g.range(0, 959), y = g.range(514, 539), r = g.range(2, 7);
        const int s = g.range(22, 44);
        c.set_colour(rgb(s, s - 2, s + 4));
        c.draw_ellipse(x - r, y - r / 2, x + r, y + r / 2);
    }
    // Drifting embers.
    for (int i = 0; i < 60; ++i) {
        const int x = g.range(0, 959), y = g.range(40, 530);
        if (x > 150 && x < 810 && y > 20 && y < 520) continue;
        c.set_colour(g.unit() < 0.5 ? rgb(200, 120, 50) : rgb(120, 70, 40));
        c.draw_point(x, y);
    }
    // A worn stone lintel around the game image.
    c.set_colour(rgb(58, 54, 60));
    c.draw_rectangle(152, 22, 807, 517, true);
    c.draw_rectangle(153, 23, 806, 516, true);
    c.set_colour(rgb(90, 84, 88));
    c.draw_rectangle(156, 26, 803, 513, true);
    c.set_colour(rgb(20, 18, 22));
    c.draw_rectangle(159, 29, 800, 510, true);
    c.set_colour(0);
    c.draw_rectangle(160, 30, 799, 509);

    bw::gfx::Sprite s;
    s.name = "spr_border";
    s.width = 960;
    s.height = 540;
    s.frames.push_back(std::move(img));
    s.bbox_left = s.bbox_top = 0;
    s.bbox_right = 959;
    s.bbox_bottom = 539;
    bw::Assets::get().delete_sprite(64);
    bw::Assets::get().add_sprite(std::move(s), 64);
}
