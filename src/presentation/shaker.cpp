// The field shaker, the camera jolt and the full-screen blur it brings.
#include <algorithm>
#include <array>
#include <vector>

#include "gfx/blur.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/screen_services.h"
#include "presentation/shake_step.h"
#include "runtime/api.h"
#include "runtime/random.h"

BW_REGISTER(shaker, bw::Instance) {
    f.add("target", &shaker::target).add("var_name", &shaker::var_name);
    f.add("shake_distance", &shaker::shake_distance).add("shake_speed", &shaker::shake_speed);
    f.add("shake_random", &shaker::shake_random).add("shake_decrease", &shaker::shake_decrease);
    f.add("_shake_base", &shaker::_shake_base).add("_shake_pos", &shaker::_shake_pos);
    f.add("_shake_time", &shaker::_shake_time).add("_shake_positive", &shaker::_shake_positive);
}
BW_REGISTER(camera_shaker, bw::Instance) { f.add("intensity", &camera_shaker::intensity); }
BW_REGISTER(BLUR_SHADER, bw::Instance) { f.add("var_blur_amount", &BLUR_SHADER::var_blur_amount); }

void shaker::on_step() {
    const int t = int(target);
    if (t >= 0 && t < bw::kFirstInstanceId) {
        // A type: this shaker takes the first instance, a copy of it takes each further one.
        std::vector<bw::Instance*> all = bw::rt().list(t);
        if (!all.empty()) {
            target = all[0]->id;
            for (size_t i = 1; i < all.size(); ++i) {
                shaker* s = bw::instance_create<shaker>(x, y, depth);
                if (!s) continue;
                s->target = all[i]->id;
                s->var_name = var_name;
                s->shake_distance = shake_distance;
                s->shake_speed = shake_speed;
                s->shake_random = shake_random;
                s->shake_decrease = shake_decrease;
            }
        }
    }
    bw::Instance* inst = int(target) >= bw::kFirstInstanceId ? bw::rt().find(int(target)) : nullptr;
    if (!inst || !inst->has_field(var_name) || shake_distance <= 0) {
        bw::instance_destroy(this);
        return;
    }
    if (!_shake_base_set) {
        bw::value v;
        inst->get_field(var_name, v);
        _shake_base = v.num();
        _shake_base_set = true;
    }
    shake_step({shake_distance, shake_speed, shake_random, shake_decrease, _shake_pos, _shake_time, _shake_positive});
    inst->set_field(var_name, _shake_base + _shake_pos);
}

void camera_shaker::on_create() { bw::instance_create<BLUR_SHADER>(0, 0, 0); }

void camera_shaker::on_step() {
    camera* c = bw::instance_first<camera>();
    if (c) {
        const std::array<double, 2> sign{-1, 1};
        const double jx = bw::rng().choose<double>(sign) * intensity / 4;
        const double jy = bw::rng().choose<double>(sign) * intensity / 4;
        c->jolt_to(jx, jy);
    }
    intensity -= 1;
    if (intensity <= 0) {
        bw::instance_destroy(this);
        if (c) c->jolt_end();
    }
}

// One blur at a time: a new jolt's blur takes over from the one on screen, which would lie hidden
// under it anyway, as each blur covers the whole screen.
void BLUR_SHADER::on_create() {
    depth = -100000;
    std::vector<bw::Instance*> older;
    bw::with_each<BLUR_SHADER>([&](BLUR_SHADER* b) {
        if (b != this) older.push_back(b);
    });
    for (bw::Instance* b : older) bw::instance_destroy(b);
    bw::rt().canvas().set_colour(0xFFFFFF);
    Anim_New(id, "var_blur_amount", 2 /* quad */, 1 /* out */, 2, -2, 30);
    alarm[0] = 30;
}

void BLUR_SHADER::on_alarm(int timer) {
    if (timer == 0) bw::instance_destroy(this);
}

// The blur is of the game image as the world layer left it (this is the last world handler to
// run, at the lowest depth), so nothing of the interface layer is blurred into it.
void BLUR_SHADER::on_draw_end() {
    if (Screen_Calm()) return;  // dimmed instead, on the interface layer
    const bw::gfx::Image& game = bw::rt().game_image();
    if (game.empty()) return;
    // The blur writes every pixel, so the kept image needs no clearing.
    if (!out_ || out_->w != game.w || out_->h != game.h) out_ = bw::gfx::KeptImage(game.w, game.h, false);
    bw::gfx::blur(game, *out_, var_blur_amount);
    ready_ = true;
}

void BLUR_SHADER::on_draw_gui() {
    if (Screen_Calm()) {
        // The blur's strength fades from 2 to 0: the dim fades with it, from kCalmDimAlpha.
        const double a = kCalmDimAlpha * std::clamp(var_blur_amount / 2, 0.0, 1.0);
        if (a <= 0) return;
        bw::gfx::Canvas& c = bw::rt().canvas();
        c.set_colour(0);
        c.set_alpha(a);
        c.draw_rectangle(0, 0, 639, 479);
        c.set_alpha(1);
        c.set_colour(0xFFFFFF);
        return;
    }
    if (ready_) bw::rt().canvas().draw_image(*out_, 0, 0);
    ready_ = false;
}

void BLUR_SHADER::on_cleanup() { out_.release(); }
