// The flash meter against pictures whose flashes are known: strobes of the whole picture or of a
// part of it, at rates under and over the limit, in colours over and under a flash's change, and
// something bright moving across.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "flash_meter.h"
#include "gfx/canvas.h"
#include "gfx/image.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

struct Result {
    int worst_general = 0, worst_red = 0;  // transitions in the worst second
};

// Two seconds of pictures, `draw` making frame n's on a black picture.
Result play(const std::function<void(bw::gfx::Canvas&, int)>& draw, bool strict = false) {
    flash::Meter m(flash::Options{214, strict});
    bw::gfx::Image img(640, 480, kBlack);
    bw::gfx::Canvas c(&img);
    Result r;
    for (int n = 0; n < 120; ++n) {
        img.clear(kBlack);
        draw(c, n);
        m.feed(img);
        r.worst_general = std::max(r.worst_general, m.general().worst_second);
        r.worst_red = std::max(r.worst_red, m.red().worst_second);
    }
    return r;
}

// A rectangle in a colour (red in the low byte) on frames where `on` holds.
std::function<void(bw::gfx::Canvas&, int)> strobe(uint32_t colour, int period, int x0, int y0, int x1, int y1,
                                                  uint32_t off = 0x000000) {
    return [=](bw::gfx::Canvas& c, int n) {
        c.set_colour(n % period < period / 2 ? colour : off);
        c.draw_rectangle(x0, y0, x1, y1);
    };
}

TEST(FlashMeter, CountsWhatTheLimitsCount) {
    struct Case {
        const char* what;
        std::function<void(bw::gfx::Canvas&, int)> draw;
        bool general_over, red_over;
    } cases[] = {
        {"white over the whole picture five times a second", strobe(0xFFFFFF, 12, 0, 0, 639, 479), true, false},
        {"white over the whole picture twice a second", strobe(0xFFFFFF, 30, 0, 0, 639, 479), false, false},
        {"white five times a second over a third of a field", strobe(0xFFFFFF, 12, 100, 100, 223, 195), true, false},
        {"white five times a second over a fifth of a field", strobe(0xFFFFFF, 12, 100, 100, 195, 165), false, false},
        {"the dim beams' colour five times a second", strobe(60 | 80 << 8 | 118 << 16, 12, 0, 0, 639, 479), false, false},
        {"between light grey and white five times a second", strobe(0xFFFFFF, 12, 0, 0, 639, 479, 0xEEEEEE), false, false},
        {"a dark red five times a second", strobe(120, 12, 0, 0, 639, 479), false, true},
        {"a white bar sweeping across", [](bw::gfx::Canvas& c, int n) {
             c.set_colour(0xFFFFFF);
             c.draw_rectangle((n * 12) % 640, 0, (n * 12) % 640 + 40, 479);
         }, false, false},
    };
    for (const Case& k : cases) {
        const Result r = play(k.draw);
        EXPECT_EQ(r.worst_general >= flash::kOverLimit, k.general_over) << k.what << ": " << r.worst_general;
        EXPECT_EQ(r.worst_red >= flash::kOverLimit, k.red_over) << k.what << ": " << r.worst_red;
    }
}

// Counted strictly, what moves flashes where it passes; as a player sees it, it does not.
TEST(FlashMeter, StrictCountsMovingThings) {
    auto bars = [](bw::gfx::Canvas& c, int n) {
        c.set_colour(0xFFFFFF);
        for (int k = 0; k < 8; ++k) c.draw_rectangle(0, (n * 12 + k * 60) % 480, 639, (n * 12 + k * 60) % 480 + 20);
    };
    EXPECT_LT(play(bars).worst_general, flash::kOverLimit);
    EXPECT_GE(play(bars, true).worst_general, flash::kOverLimit);
}

}  // namespace
