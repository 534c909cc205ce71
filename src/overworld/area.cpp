// Scenery of the overworld room, painted in code so it needs no picture files.
#include "overworld/area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gfx/canvas.h"
#include "runtime/api.h"
#include "runtime/assets.h"

BW_REGISTER(area_backdrop, bw::Instance) {}
BW_REGISTER(area_wall, block) {}

namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255)) << 16;
}

// A fixed hash: the same street every run, and no draw on the game's random generator.
uint32_t hash(int x, int y, int salt = 0) {
    // The casts to unsigned make negative coordinates valid input and let the products wrap.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Both ends, 0 and 1, can occur. int(noise * 4) is therefore 0 to 3, and 4 only when the hash's
// low 16 bits are all set.
double noise(int x, int y, int salt = 0) { return (hash(x, y, salt) & 0xFFFF) / 65535.0; }

struct Painter {
    bw::gfx::Image& img;
    // Drops pixels outside the image. The painters rely on this: houses, towers and stalactites
    // may run past the edges.
    void put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.at(x, y) = c;
    }
    void rect(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, c);
    }
    // Adds light to a pixel (r, g, b scaled by `k`).
    void glow(int x, int y, int r, int g, int b, double k) {
        if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
        uint32_t& p = img.at(x, y);
        const int pr = int(p & 0xFF), pg = int(p >> 8 & 0xFF), pb = int(p >> 16 & 0xFF);
        // rgb() clamps each channel, so overlapping lights saturate at 255 instead of spilling
        // into the next channel.
        p = rgb(pr + int(r * k), pg + int(g * k), pb + int(b * k));
    }
    void light(int cx, int cy, double radius, int r, int g, int b) {
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
                const double d = std::hypot(x - cx, y - cy) / radius;
                // The light falls off with the square of the distance left to the rim: k is 0.5 at
                // the centre and 0.125 at half the radius. A red of 150 adds 75 in the middle and
                // 18 halfway out.
                if (d < 1) glow(x, y, r, g, b, (1 - d) * (1 - d) * 0.5);
            }
    }
};

constexpr int kStreetTop = 150, kStreetBottom = 224;

void paint_cave(Painter& p, int w) {
    for (int y = 0; y < kStreetTop; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing the coordinates by 3 gives 3 x 3 blotches that share one value. The base
            // grows with y, so the cave gets slightly lighter towards the street.
            const int v = 8 + y / 12 + int(noise(x / 3, y / 3, 1) * 4);
            p.put(x, y, rgb(v, v - 2, v + 6));
        }
    // Far towers, barely lighter than the dark.
    for (int x = 0; x < w; x += 14) {
        // Heights of 30 to 90 put the tops between y 90 and y 30, all on a base at 120. A tower
        // can be wider than the 14 pixel spacing, so neighbours may merge.
        const int tw = 6 + int(noise(x, 0, 2) * 10), th = 30 + int(noise(x, 1, 2) * 60);
        p.rect(x, 120 - th, x + tw, 120, rgb(20, 18, 30));
        if (noise(x, 3, 2) > 0.6) p.put(x + tw / 2, 120 - th + 6, rgb(70, 60, 40));
    }
    // Stalactites from the cave roof.
    for (int x = 0; x < w; x += 5) {
        // Multiplying two noises makes short stalactites common and long ones rare, up to 34
        // pixels.
        const int len = int(noise(x, 4, 3) * noise(x, 5, 3) * 34);
        for (int y = 0; y < len; ++y) {
            // Tapers towards the tip: with len 30 the half width is 5 at the roof and 0 from y 25
            // on.
            const int half = std::max(0, (len - y) / 6);
            for (int dx = -half; dx <= half; ++dx) p.put(x + dx, y, rgb(26, 24, 34));
        }
    }
}

// One ruined house front: brick courses, a broken roof line, dark windows, a few lit ones.
void paint_house(Painter& p, int x0, int x1, int top, int salt) {
    const uint32_t mortar = rgb(24, 23, 30);
    for (int x = x0; x <= x1; ++x) {
        // Broken roof line: the top wanders and drops where the house fell in.
        const int local = top + int(noise(x / 4, 0, salt) * 8) + (noise(x / 9, 1, salt) > 0.75 ? 16 : 0);
        for (int y = local; y < kStreetTop; ++y) {
            // Courses are counted from `top`, not from the broken edge, so the bricks stay level
            // across columns of different height. Every other course is shifted by 6, half a
            // brick.
            const int course = (y - top) / 6, off = (course % 2) * 6;
            const bool joint = (y - top) % 6 == 0 || (x - x0 + off) % 12 == 0;
            // The noise is sampled per 12 columns and course, so tones change in patches, not
            // pixel by pixel. The two uppermost rows are 10 darker, to mark the broken edge.
            const int shade = 44 + int(noise(x / 12, course, salt) * 14) - (y < local + 2 ? 10 : 0);
            p.put(x, y, joint ? mortar : rgb(shade, shade - 3, shade + 8));
        }
    }
    // Windows are 12 x 18 pixels, and the limits keep them inside the front and clear of the
    // ground. With top 52 the rows start at 74 and 104; 134 would be too low.
    for (int wy = top + 22; wy < kStreetTop - 30; wy += 30)
        for (int wx = x0 + 8; wx + 12 < x1; wx += 26) {
            const bool lit = noise(wx, wy, salt + 7) > 0.88;
            p.rect(wx, wy, wx + 11, wy + 17, lit ? rgb(120, 84, 36) : rgb(10, 9, 14));
            p.rect(wx + 5, wy, wx + 6, wy + 17, rgb(30, 28, 36));
            if (lit) p.light(wx + 6, wy + 9, 22, 150, 100, 40);
            else if (noise(wx, wy, salt + 9) > 0.5) p.rect(wx, wy + 13, wx + 11, wy + 17, rgb(34, 32, 40));
        }
    // A crack running down the front.
    int cx = x0 + int(noise(x0, 2, salt) * (x1 - x0));
    for (int y = top + 10; y < kStreetTop - 4; ++y) {
        // Steps by -1, 0 or 1 per row, and by 2 only when the noise is exactly 1.
        cx += int(noise(cx, y, salt + 3) * 3) - 1;
        p.put(cx, y, rgb(14, 13, 18));
    }
}

void paint_street(Painter& p, int w, int h) {
    for (int y = kStreetTop; y <= kStreetBottom; ++y)
        for (int x = 0; x < w; ++x) {
            // Cobbles: offset rows of 10 x 7 stones with dark seams.
            const int row = (y - kStreetTop) / 7, off = (row % 2) * 5;
            // Each stone's seam is its first row and first column. The noise below uses the same
            // offset and row, so one stone has one tone.
            const bool seam = (y - kStreetTop) % 7 == 0 || (x + off) % 10 == 0;
            const int v = 36 + int(noise((x + off) / 10, row, 11) * 12) + (y - kStreetTop) / 10;
            p.put(x, y, seam ? rgb(20, 20, 26) : rgb(v - 2, v, v + 8));
        }
    p.rect(0, kStreetTop, w - 1, kStreetTop + 2, rgb(62, 60, 72));  // kerb at the house fronts
    // Rubble and dust.
    for (int i = 0; i < w / 3; ++i) {
        // Specks can land as low as y 223, past the broken edge in places; the edge is painted
        // afterwards and covers those.
        const int x = int(hash(i, 0, 12) % uint32_t(w)), y = kStreetTop + 4 + int(hash(i, 1, 12) % 70);
        p.put(x, y, rgb(70, 66, 74));
        if (hash(i, 2, 12) % 3 == 0) p.put(x + 1, y, rgb(52, 50, 58));
    }
    // The broken edge of the street and the drop below it.
    for (int x = 0; x < w; ++x) {
        const int edge = kStreetBottom - int(noise(x / 3, 0, 13) * 5);
        for (int y = edge; y < h; ++y) {
            // Fades from 16 just below the edge to 0 nine rows down, and stays black to the bottom
            // of the picture.
            const int v = std::max(0, 18 - (y - edge) * 2);
            p.put(x, y, y == edge ? rgb(58, 56, 66) : rgb(v / 2, v / 2, v));
        }
    }
}

void paint_doorway(Painter& p, int x0, int x1) {
    // An arch over stairs that lead down into the dark: the warp stands in it.
    const int top = 96;
    for (int y = top; y < kStreetTop + 2; ++y)
        for (int x = x0 - 4; x <= x1 + 4; ++x) {
            const double cx = (x0 + x1) / 2.0, rx = (x1 - x0) / 2.0 + 4;
            // Half an ellipse, 10 pixels high: for x0 582 and x1 606 the arch starts at y 96 in
            // the middle, x 594, and at y 106 at the outer sides. The max keeps the root's
            // argument from going below zero.
            const double arch = top + 10 - std::sqrt(std::max(0.0, 1 - std::pow((x - cx) / rx, 2))) * 10;
            if (y < arch) continue;
            const bool frame = x < x0 || x > x1 || y < arch + 3;
            // One step per 5 rows, each a shade lighter than the one above.
            const int step = (y - top) / 5;
            p.put(x, y, frame ? rgb(72, 68, 80) : rgb(6 + step, 6 + step, 10 + step));
        }
}

void paint_crystals(Painter& p, int w) {
    for (int x = 16; x < w; x += 37 + int(noise(x, 0, 21) * 30)) {
        // Leaves the doorway and its surroundings free of crystals. The loop's increment still
        // runs, so the walk along the street goes on.
        if (x > 560 && x < 630) continue;
        const int y = kStreetTop + 1, n = 2 + int(noise(x, 1, 21) * 3);
        for (int k = 0; k < n; ++k) {
            const int cx = x + k * 3 - n, len = 4 + int(noise(x, k, 22) * 6);
            for (int d = 0; d < len; ++d) p.put(cx, y - d, d < len / 2 ? rgb(70, 190, 200) : rgb(150, 240, 240));
        }
        p.light(x, y - 3, 26, 40, 150, 170);
    }
}

}  // namespace

bw::gfx::Image area_backdrop::paint(int w, int h) {
    bw::gfx::Image img(w, h, rgb(0, 0, 0));
    Painter p{img};
    // Painted back to front, each layer over the last. The street must follow the houses and
    // doorway, because window light and the doorway's lowest rows reach below the street's top.
    paint_cave(p, w);
    // Left edge, right edge and roof top of each house. The positions are fixed, whatever `w` is;
    // the outer houses overhang a 640 pixel picture, and the cave shows through the gaps.
    const int fronts[][3] = {{-6, 96, 52}, {100, 176, 74}, {182, 282, 40}, {290, 372, 66},
                             {378, 470, 48}, {476, 566, 70}, {566, 646, 58}};
    int salt = 30;
    // A salt of its own gives each house a different roof, brickwork and set of lit windows.
    for (const auto& f : fronts) paint_house(p, f[0], f[1], f[2], salt++);
    paint_doorway(p, 582, 606);
    paint_street(p, w, h);
    // A fallen column lies along the house fronts.
    for (int x = 384; x <= 440; ++x)
        for (int y = 146; y <= 158; ++y) {
            // Shades the column as a cylinder: r is 0 along the middle row and 1 at the top and
            // bottom, which darkens red from 96 to 56.
            const double r = std::abs(y - 152) / 6.0;
            p.put(x, y, (x - 384) % 14 == 0 ? rgb(40, 40, 48) : rgb(int(96 - r * 40), int(92 - r * 40), int(104 - r * 40)));
        }
    paint_crystals(p, w);
    return img;
}

void area_backdrop::on_draw() {
    const bw::RoomDef* rd = bw::rt().room_def(bw::rt().room());
    const int w = rd ? rd->width : 640, h = rd ? rd->height : 480;
    // Painting goes over every pixel several times, so the picture is kept and only redone when
    // the room's size differs from it.
    if (picture_.w != w || picture_.h != h) picture_ = paint(w, h);
    bw::rt().canvas().draw_image(picture_, 0, 0);
}

area_wall::area_wall() {
    bw::Assets& a = bw::Assets::get();
    int id = a.sprite_id("spr_area_wall");
    // The first wall adds the sprite and later ones find it by name. Its single pixel must be
    // opaque, as the box is computed from alpha.
    if (id < 0) {
        bw::gfx::Sprite s;
        s.name = "spr_area_wall";
        s.width = s.height = 1;
        s.frames.emplace_back(1, 1, 0xFFFFFFFFu);
        s.compute_bbox_from_alpha();
        id = a.add_sprite(std::move(s));
    }
    sprite_index = id;
    visible = false;
}
