// Reads the game's screenshots for the end-to-end scripts, so they can check what a player sees.
//   png_probe FILE at X Y                     the pixel's colour as RRGGBB
//   png_probe FILE count X0 Y0 X1 Y1 RRGGBB [TOL]   pixels of the box (both corners included) within
//                                             TOL of the colour on every channel
//   png_probe FILE bright X0 Y0 X1 Y1 [MIN]   pixels of the box whose brightest channel reaches MIN (default 128)
//   png_probe FILE diff OTHER [X0 Y0 X1 Y1]   pixels that differ between the two images (in the box)
// Exit 2 for bad arguments or an unreadable file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/image.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: png_probe FILE at X Y | count X0 Y0 X1 Y1 RRGGBB [TOL] | bright X0 Y0 X1 Y1 [MIN] | "
                         "diff OTHER [X0 Y0 X1 Y1]\n");
    return 2;
}

int channel(uint32_t px, int k) { return int((px >> (8 * k)) & 0xFF); }

struct Box { int x0, y0, x1, y1; };

Box box_of(const bw::gfx::Image& img, char** a) {
    Box b{std::atoi(a[0]), std::atoi(a[1]), std::atoi(a[2]), std::atoi(a[3])};
    b.x0 = std::max(b.x0, 0);
    b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, img.w - 1);
    b.y1 = std::min(b.y1, img.h - 1);
    return b;
}

template <class F> long count_in(const bw::gfx::Image& img, const Box& b, F&& f) {
    long n = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) n += f(img.at(x, y), x, y) ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    bw::gfx::Image img;
    std::string err;
    if (!bw::gfx::load_png(argv[1], img, &err)) {
        std::fprintf(stderr, "png_probe: %s: %s\n", argv[1], err.c_str());
        return 2;
    }
    const std::string cmd = argv[2];
    if (cmd == "at" && argc == 5) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= img.w || y >= img.h) return usage();
        const uint32_t p = img.at(x, y);
        std::printf("%02X%02X%02X\n", channel(p, 0), channel(p, 1), channel(p, 2));
        return 0;
    }
    if (cmd == "count" && (argc == 8 || argc == 9)) {
        const Box b = box_of(img, argv + 3);
        const unsigned long c = std::strtoul(argv[7], nullptr, 16);
        const int want[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
        const int tol = argc == 9 ? std::atoi(argv[8]) : 0;
        std::printf("%ld\n", count_in(img, b, [&](uint32_t p, int, int) {
            for (int k = 0; k < 3; ++k)
                if (std::abs(channel(p, k) - want[k]) > tol) return false;
            return true;
        }));
        return 0;
    }
    if (cmd == "bright" && (argc == 7 || argc == 8)) {
        const Box b = box_of(img, argv + 3);
        const int min = argc == 8 ? std::atoi(argv[7]) : 128;
        std::printf("%ld\n", count_in(img, b, [&](uint32_t p, int, int) {
            return std::max({channel(p, 0), channel(p, 1), channel(p, 2)}) >= min;
        }));
        return 0;
    }
    if (cmd == "diff" && (argc == 4 || argc == 8)) {
        bw::gfx::Image other;
        if (!bw::gfx::load_png(argv[3], other, &err) || other.w != img.w || other.h != img.h) {
            std::fprintf(stderr, "png_probe: %s: %s\n", argv[3], err.empty() ? "size differs" : err.c_str());
            return 2;
        }
        const Box b = argc == 8 ? box_of(img, argv + 4) : Box{0, 0, img.w - 1, img.h - 1};
        std::printf("%ld\n", count_in(img, b, [&](uint32_t p, int x, int y) {
            return (p & 0xFFFFFFu) != (other.at(x, y) & 0xFFFFFFu);
        }));
        return 0;
    }
    return usage();
}
