// Frame-cost benchmark for the software renderer (run by hand; not a test).
// One frame: 500 rotated, scaled sprites + 200 CJK glyphs with corner colours + one full-screen
// surface composite + one blur (horizontal and vertical pass) of the 640x480 image. The frame
// budget counts one blur pass, so the frame is also reported without the vertical one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/blur.h"
#include "gfx/canvas.h"
#include "gfx/font.h"

using namespace bw::gfx;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats { std::vector<double> v; void add(double x) { v.push_back(x); }
    double median() { std::sort(v.begin(), v.end()); return v[v.size() / 2]; }
    double mean() const { double s = 0; for (double x : v) s += x; return s / double(v.size()); } };

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const char* font_path = argc > 2 ? argv[2] : "/usr/share/fonts/opentype/unifont/unifont.otf";
    const double blur_amount = 2;  // the strongest blur the game asks for

    Image screen(640, 480, 0xFF000000u);
    Canvas cv(&screen);

    Sprite spr;  // 16x16 disc with a soft rim, origin in the middle
    spr.width = spr.height = 16;
    spr.xorigin = spr.yorigin = 8;
    Image f(16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double d = std::hypot(x - 7.5, y - 7.5);
            if (d < 8) f.at(x, y) = (d < 6 ? 0xFF000000u : 0x80000000u) | uint32_t(x * 16) | uint32_t(y * 16) << 8 | 0x400000u;
        }
    spr.frames.push_back(f);

    Font font;
    if (!font.load_file(font_path, 16, true)) std::fprintf(stderr, "%s\n", font.error().c_str());
    const std::string line = "审判之时已到来你将为你的罪孽付出代价永远";  // 20 glyphs
    Image surface(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) surface.at(x, y) = ((x ^ y) & 16) ? 0x80FFFFFFu : 0u;
    Image scratch(640, 480), blurred(640, 480);

    Stats total, one_pass, sprites, text, comp, blur_h, blur_v;
    for (int fr = 0; fr < frames + 10; ++fr) {
        bool keep = fr >= 10;  // warm-up frames fill the glyph cache
        auto t0 = Clock::now();
        cv.clear(0xFF202020u);
        auto t = Clock::now();
        for (int i = 0; i < 500; ++i) {
            double x = (i * 37 + fr * 3) % 640, y = (i * 91 + fr * 2) % 480;
            double s = 1 + (i % 5) * 0.25;
            cv.draw_sprite(spr, 0, x, y, s, s * ((i & 1) ? 1 : -1), (i * 13 + fr) % 360, 0xFFFFFF, 1);
        }
        double t_spr = ms_since(t);
        t = Clock::now();
        for (int l = 0; l < 10; ++l)
            cv.draw_text_ext(font, 10, 20 + l * 40, line, l < 5 ? 1 : 2, l < 5 ? 1 : 2, l * 3 - 12, 0x0000FF,
                             0x00FFFF, 0xFF0000, 0xFFFFFF, 0.9);
        double t_txt = ms_since(t);
        t = Clock::now();
        cv.draw_image(surface, 0, 0);
        double t_comp = ms_since(t);
        t = Clock::now();
        blur_horizontal(screen, scratch, blur_amount);
        double t_bh = ms_since(t);
        t = Clock::now();
        blur_vertical(scratch, blurred, blur_amount);
        double t_bv = ms_since(t);
        double t_all = ms_since(t0);
        if (keep) {
            total.add(t_all); one_pass.add(t_all - t_bv); sprites.add(t_spr); text.add(t_txt); comp.add(t_comp);
            blur_h.add(t_bh); blur_v.add(t_bv);
        }
    }
    std::printf("frames %d (ms, median / mean)\n", frames);
    std::printf("  500 sprites        %.3f / %.3f\n", sprites.median(), sprites.mean());
    std::printf("  200 CJK glyphs     %.3f / %.3f\n", text.median(), text.mean());
    std::printf("  surface composite  %.3f / %.3f\n", comp.median(), comp.mean());
    std::printf("  blur horizontal    %.3f / %.3f\n", blur_h.median(), blur_h.mean());
    std::printf("  blur vertical      %.3f / %.3f\n", blur_v.median(), blur_v.mean());
    std::printf("  frame, one pass    %.3f / %.3f\n", one_pass.median(), one_pass.mean());
    std::printf("  whole frame        %.3f / %.3f\n", total.median(), total.mean());
    return 0;
}
