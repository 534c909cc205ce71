// Fader, border, room markers and the by-name tween calls the screen services use.
#include "presentation/anim.h"
#include "presentation/bgm.h"
#include "presentation/screen_services.h"

#include <algorithm>
#include <array>

#include "gfx/canvas.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/scripts.h"

namespace {
constexpr double kLinear = 0;
// Null until a query is installed, and Screen_Calm then answers false.
bool (*g_calm_query)() = nullptr;
}

void Screen_SetCalmQuery(bool (*query)()) { g_calm_query = query; }
bool Screen_Calm() { return g_calm_query && g_calm_query(); }


// ---- fader ----

BW_REGISTER(fader, bw::Instance) { f.add("color", &fader::color).add("alpha", &fader::alpha); }

void fader::on_create() {
    persistent = true;
    depth = -400;
}

void fader::on_draw_gui() {
    if (alpha <= 0) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_colour(uint32_t(color));
    c.set_alpha(alpha);
    c.draw_rectangle(0, 0, 639, 479);
    // Colour and alpha stay set on the canvas, so they go back to white and 1 or later drawing
    // would take on the fade.
    c.set_colour(0xFFFFFF);
    c.set_alpha(1);
}

// A start of -1 means the alpha the fader has now, so a fade can take over from an unfinished one
// without a jump. The old tween is removed first, as two would both write alpha. The tween takes a
// change, not an end value: from 1 to a target of 0 it is given -1. Returns 0 when there is no
// fader.
int Fader_Fade(double start, double target, double time, double delay) {
    fader* f = bw::instance_first<fader>();
    if (!f) return 0;
    Anim_Destroy(f->id, "alpha");
    const double from = start == -1 ? f->alpha : start;
    Anim_Create(f->id, "alpha", kLinear, 0, from, target - from, time, delay);
    return 1;
}

BW_SCRIPT(Fader_Fade);

// ---- border ----

BW_REGISTER(border, bw::Instance) {
    // Border_SetSprite tweens _alpha by its name, so the string here and the one there must stay
    // the same.
    f.add("_enabled", &border::_enabled).add("_sprite", &border::_sprite);
    f.add("_sprite_previous", &border::_sprite_previous).add("_alpha", &border::_alpha);
}

void border::on_create() {
    persistent = true;
    // Composes last: after every interface-layer drawing of the frame.
    depth = -1e15;
    Border_MakeArt();
}

void border::on_step() {
    // Once the new picture is fully in, the old one is no longer needed.
    if (_enabled > 0.5 && _alpha >= 1) _sprite_previous = -1;
}

void border::on_draw_gui() {
    bw::Runtime& r = bw::rt();
    if (_enabled <= 0.5) {
        // The window backend letterboxes the 640 x 480 image itself.
        r.set_present_image(nullptr);
        return;
    }
    // The 960 x 540 canvas at scale 1; the backend scales it into the window.
    if (frame_.w != 960 || frame_.h != 540) frame_ = bw::gfx::Image(960, 540, 0xFF000000u);
    bw::gfx::Canvas& c = r.canvas();
    if (!c.push_target(&frame_)) return;
    // The frame is kept between draws, so it starts again from opaque black; otherwise the last
    // picture would show through a transparent one.
    frame_.clear(0xFF000000u);
    auto picture = [&](double spr, double a) {
        const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(spr));
        if (spr >= 0 && s && !s->frames.empty() && s->width > 0 && s->height > 0) {
            // Stretches the first frame over the whole canvas whatever its size: a 1920 x 1080
            // sprite is drawn at 0.5 both ways.
            c.draw_image(s->frames[0], 0, 0, 960.0 / s->width, 540.0 / s->height, 0, 0xFFFFFF, a);
        } else {
            // No usable sprite counts as a black picture, so fading to or from -1 goes through
            // black like any other change.
            c.set_colour(0);
            c.set_alpha(a);
            c.draw_rectangle(0, 0, 959, 539);
            c.set_alpha(1);
            c.set_colour(0xFFFFFF);
        }
    };
    // The old picture lies at full strength under the new one, so at an _alpha of 0.25 the mix is
    // a quarter new and three quarters old, with no dip to black between them.
    picture(_sprite_previous, 1);
    picture(_sprite, std::clamp(_alpha, 0.0, 1.0));
    // Centres the 640 x 480 game image: (960 - 640) / 2 = 160 and (540 - 480) / 2 = 30.
    c.draw_image(r.game_image(), 160, 30);
    c.pop_target();
    r.set_present_image(&frame_);
}

int Border_SetEnabled(double on) {
    border* b = bw::instance_first<border>();
    if (!b) return 0;
    bw::Runtime& r = bw::rt();
    if (on > 0.5) {
        b->_enabled = 1;
        r.window_w = 960;
        r.window_h = 540;
    } else {
        b->_enabled = 0;
        r.window_w = 640;
        r.window_h = 480;
        // Both pictures are forgotten, so a border turned on again is black until Border_SetSprite
        // is called.
        b->_sprite = b->_sprite_previous = -1;
        r.set_present_image(nullptr);
    }
    return 1;
}

int Border_SetSprite(double sprite, double fade, double time) {
    border* b = bw::instance_first<border>();
    if (!b) return 0;
    // The picture on its way in becomes the old one even when its own fade is unfinished, and is
    // then shown in full under the next.
    b->_sprite_previous = b->_sprite;
    b->_sprite = sprite;
    // Without a fade _alpha is left as it is; resting at 1, it lets the new picture cover the old
    // at once.
    if (fade > 0.5) {
        Anim_Destroy(b->id, "_alpha");
        b->_alpha = 0;
        Anim_Create(b->id, "_alpha", kLinear, 0, 0, 1, time);
    }
    return 1;
}

double Border_IsEnabled() {
    border* b = bw::instance_first<border>();
    return b ? b->_enabled : 0;
}

// The result is -1 both when no picture is set and when there is no border.
double Border_GetSprite() {
    border* b = bw::instance_first<border>();
    return b ? b->_sprite : -1;
}

BW_SCRIPT(Border_SetEnabled);
// Scripts may leave arguments out: with none at all, the border fades to black over a time of 60.
BW_SCRIPT_FN(Border_SetSprite, [](std::span<const bw::value> a) -> bw::value {
    return Border_SetSprite(a.size() > 0 ? a[0].num() : -1, a.size() > 1 ? a[1].num() : 1,
                            a.size() > 2 ? a[2].num() : 60);
});
BW_SCRIPT(Border_IsEnabled);
BW_SCRIPT(Border_GetSprite);

// ---- room markers ----

BW_REGISTER(hint_bgm, bw::Instance) {
    f.add("bgm_slot", &hint_bgm::bgm_slot).add("bgm", &hint_bgm::bgm).add("pitch", &hint_bgm::pitch);
}
BW_REGISTER(hint_landmark, bw::Instance) { f.add("landmark_id", &hint_landmark::landmark_id); }
BW_REGISTER(hint_border, bw::Instance) { f.add("sprite", &hint_border::sprite); }
BW_REGISTER(hint_half_size, bw::Instance) {}

void hint_bgm::on_create() { alarm[0] = 1; }

void hint_bgm::on_alarm(int timer) {
    // With no track set, or one the mixer doesn't have, whatever the slot is playing goes on.
    if (timer != 0 || bgm < 0 || !bw::rt().mixer().sound(int(bgm))) return;
    // A track already playing in the slot is not started again, so music carries on between rooms
    // that share it. The marker's pitch is not applied in that case either.
    if (BGM_IsPlaying(bgm_slot) && BGM_GetAudio(bgm_slot) == bgm) return;
    BGM_Play(bgm_slot, bw::value(bgm));  // looping, as room music does
    BGM_SetPitch(bgm_slot, pitch);
}

void hint_border::on_create() {
    // Rooms may place the picture as the marker's sprite instead of its field.
    if (sprite < 0 && sprite_index >= 0) sprite = sprite_index;
    sprite_index = -1;
    alarm[0] = 1;
}

void hint_border::on_alarm(int timer) {
    // The test keeps a room with the same picture from running the fade again. A marker left at -1
    // fades the border to black.
    if (timer == 0 && Border_GetSprite() != sprite) Border_SetSprite(sprite, 1, 60);
}

void hint_half_size::on_create() { alarm[0] = 1; }

void hint_half_size::on_alarm(int timer) {
    if (timer != 0) return;
    // Both axes get the same scale, so the view keeps its proportions; without a camera nothing
    // happens.
    if (camera* c = bw::instance_first<camera>()) c->scale_x = c->scale_y = 2;
}
