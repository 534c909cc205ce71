// Renders the icon's text pixel art as a PNG, each pixel a SCALE x SCALE block (the desktop's icon
// sizes are whole multiples of the two drawn sizes, so nothing is resampled).
//   bw_icon_png ART.txt SCALE OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/image.h"
#include "gfx/sprite_text.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bw_icon_png ART.txt SCALE OUT.png\n");
        return 2;
    }
    const int scale = std::atoi(argv[2]);
    bw::gfx::Sprite art;
    std::string err;
    if (scale < 1 || !bw::gfx::load_sprite_text(argv[1], art, &err) || !err.empty() || art.frames.empty()) {
        std::fprintf(stderr, "bw_icon_png: %s: %s\n", argv[1], err.empty() ? "bad scale or no frame" : err.c_str());
        return 1;
    }
    const bw::gfx::Image& f = art.frames[0];
    bw::gfx::Image out(f.w * scale, f.h * scale);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.at(x, y) = f.at(x / scale, y / scale);
    if (!bw::gfx::save_png(argv[3], out, &err)) {
        std::fprintf(stderr, "bw_icon_png: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
