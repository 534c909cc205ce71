#include "boss/hei.h"

#include <algorithm>
#include <cmath>

#include "gfx/canvas.h"
#include "gfx/luminance.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprHei("spr_hei");

BW_REGISTER(hei, bw::Instance) { f.add("time", &hei::time).add("heitime", &hei::heitime); }

namespace {

// The colour of a frame whose pixels are all alike; false for a frame with a picture in it.
bool uniform_colour(const bw::gfx::Image& f, uint32_t& rgba8) {
    if (f.empty()) return false;
    rgba8 = f.px[0];
    for (uint32_t p : f.px)
        if (p != rgba8) return false;
    return true;
}

uint32_t multiply(uint32_t bgr, uint32_t blend) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
        out |= ((((bgr >> sh) & 0xFF) * ((blend >> sh) & 0xFF) + 127) / 255) << sh;
    return out;
}

// Calm effects: a cover brighter than kCalmMostLuminance never shows brighter than that over
// black, and takes at least kCalmRiseFrames to get there, so it can neither flash nor snap.
constexpr double kCalmRiseFrames = 15;

}  // namespace

hei::hei() {
    sprite_index = kSprHei.id();
    image_speed = 0;  // the frame is a tint picked by whoever drops the cover
}

void hei::on_create() {
    x0_ = x;
    y0_ = y;
}

void hei::on_step() {
    time += 1;
    if (time == heitime) bw::instance_destroy(this);
}

// One fill in screen space, so no zoom, mirror or turn of the view leaves an edge uncovered.
void hei::on_draw() {
    if (image_alpha <= 0) {
        shown_alpha_ = 0;  // a drop to nothing is within the calm limit: no cover is that bright
        return;
    }
    bw::gfx::Canvas& cv = bw::rt().canvas();
    const bw::gfx::Affine view = cv.transform();
    double ax, ay, bx, by;
    view.apply(x0_, y0_, ax, ay);
    view.apply(x, y, bx, by);
    const double w = cv.target().w * image_xscale, h = cv.target().h * image_yscale;
    const double left = std::min(bx - ax, bx - ax + w), top = std::min(by - ay, by - ay + h);
    const double cw = std::abs(w), ch = std::abs(h);
    if (cw < 1 || ch < 1) return;
    cv.set_identity();
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    const int n = s ? s->frame_count() : 0;
    int f = n > 0 ? int(image_index) % n : 0;
    if (f < 0) f += n;
    uint32_t px = 0xFF000000u;  // without its art the cover is still black
    if (n == 0 || uniform_colour(s->frames[size_t(f)], px)) {
        const uint32_t colour = multiply(px & 0xFFFFFF, uint32_t(image_blend));
        double alpha = image_alpha * double(px >> 24) / 255.0;
        if (Screen_Calm() && bw::gfx::relative_luminance(colour) > kCalmMostLuminance) {
            const double top = bw::gfx::alpha_for_luminance(colour, kCalmMostLuminance);
            const double want = std::clamp(alpha, 0.0, 1.0) * top, step = top / kCalmRiseFrames;
            shown_alpha_ = std::clamp(want, shown_alpha_ - step, shown_alpha_ + step);
            alpha = shown_alpha_;
        }
        cv.set_colour(colour);
        cv.set_alpha(alpha);
        cv.draw_rectangle(left, top, left + cw - 1, top + ch - 1);
        cv.set_alpha(1);
        cv.set_colour(0xFFFFFF);
    } else {
        const double sx = cw / s->width, sy = ch / s->height;
        cv.draw_sprite(*s, f, left + s->xorigin * sx, top + s->yorigin * sy, sx, sy, 0, uint32_t(image_blend),
                       image_alpha);
    }
    cv.set_transform(view);
}

hei* hei::cover_view(double depth, double frames) {
    const bw::View& v = bw::rt().view;
    hei* h = bw::instance_create<hei>(v.x, v.y, depth);
    h->heitime = frames;
    return h;
}
