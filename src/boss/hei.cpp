#include "boss/hei.h"

#include "gfx/canvas.h"
#include "runtime/api.h"
#include "runtime/assets.h"

BW_REGISTER(hei, bw::Instance) { f.add("time", &hei::time).add("heitime", &hei::heitime); }

hei::hei() {
    sprite_index = bw::Assets::get().sprite_id("spr_hei");
    image_speed = 0;  // the frame is a tint picked by whoever drops the cover
}

void hei::on_step() {
    time += 1;
    if (time == heitime) bw::instance_destroy(this);
}

void hei::on_draw() {
    if (bw::Assets::get().sprite(sprite_index)) {
        draw_self();
        return;
    }
    // Without its art the cover is still a cover.
    bw::gfx::Canvas& cv = bw::rt().canvas();
    const bw::View& v = bw::rt().view;
    cv.set_colour(0x000000);
    cv.set_alpha(image_alpha);
    cv.draw_rectangle(v.x, v.y, v.x + v.w, v.y + v.h);
    cv.set_alpha(1);
    cv.set_colour(0xFFFFFF);
}

hei* hei::cover_view(double depth, double frames) {
    const bw::View& v = bw::rt().view;
    hei* h = bw::instance_create<hei>(v.x, v.y, depth);
    h->heitime = frames;
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(h->sprite_index); s && s->width > 0 && s->height > 0) {
        h->image_xscale = v.w / s->width;
        h->image_yscale = v.h / s->height;
    }
    return h;
}
