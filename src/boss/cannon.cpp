#include "boss/cannon.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_soul.h"
#include "boss/mechanics.h"
#include "core/fight_globals.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/collision.h"
#include "runtime/scripts.h"
#include "runtime/named.h"

const bw::SpriteName kSprVeskCannon("spr_vesk_cannon");

BW_REGISTER(vesk_cannon1, bw::Instance) {
    f.add("xx", &vesk_cannon1::xx).add("yy", &vesk_cannon1::yy).add("jd", &vesk_cannon1::jd);
    f.add("ddtime", &vesk_cannon1::ddtime).add("cxtime", &vesk_cannon1::cxtime).add("time", &vesk_cannon1::time);
    f.add("rc", &vesk_cannon1::rc).add("dztime", &vesk_cannon1::dztime);
}
BW_REGISTER(vesk_cannon2, battle_bullet) {
    f.add("x2", &vesk_cannon2::x2).add("time", &vesk_cannon2::time).add("cxtime", &vesk_cannon2::cxtime);
}

namespace {

constexpr double kDepth = -1000;
constexpr double kApproach = 50;  // frames of flying in before the delay counts
constexpr double kRecoil = 0.4;
constexpr double kAlphaGone = 1e-9;  // 20 steps of 0.05 reach 0 despite rounding
// The beam: long enough to cross the room from any cannon, as wide as the cannon's muzzle.
constexpr int kBeamW = 24, kBeamH = 1000;
// Blended over the white core: relative luminance kCalmMostLuminance.
constexpr double kCalmBeamColour = 60 | 80 << 8 | 118 << 16;

int cannon_sprite() { return kSprVeskCannon.id(); }

// Made on first use: a plain column this long has no business in a pixel-art file.
int beam_sprite() {
    bw::Assets& a = bw::Assets::get();
    int id = a.sprite_id("spr_vesk_cannon_beam");
    if (id >= 0) return id;
    bw::gfx::Sprite s;
    s.name = "spr_vesk_cannon_beam";
    s.width = kBeamW;
    s.height = kBeamH;
    // The origin is at the middle of the top edge, so the beam widens evenly to both sides and
    // extends away from the muzzle. At angle 0 it points down, which agrees with the direction
    // `jd` - 90.
    s.xorigin = kBeamW / 2;
    s.yorigin = 0;
    bw::gfx::Image img(kBeamW, kBeamH, 0u);
    for (int x = 0; x < kBeamW; ++x) {
        // A white core with a pale blue rim.
        const int edge = std::min(x, kBeamW - 1 - x);
        const uint32_t c = edge >= 3 ? 0xFFFFFFFFu : edge >= 1 ? 0xFFFFF0D8u : 0x80FFE0B0u;
        for (int y = 0; y < kBeamH; ++y) img.at(x, y) = c;
    }
    s.frames.push_back(std::move(img));
    // Left 3 and right 20 limit the hit box to the white core, so the rim does no harm.
    s.bbox_left = 3;
    s.bbox_right = kBeamW - 4;
    s.bbox_top = 0;
    s.bbox_bottom = kBeamH - 1;
    return a.add_sprite(std::move(s));
}

}  // namespace

// ---- cannon --------------------------------------------------------------------------------

vesk_cannon1::vesk_cannon1() {
    sprite_index = cannon_sprite();
    image_speed = 0;
}

void vesk_cannon1::on_create() {
    bw::play_sound("snd_blaster_intro");
    // The first tick comes a frame later, after vesk_cannon_make() has filled in the target and
    // the delay.
    alarm[0] = 1;
}

void vesk_cannon1::on_alarm(int timer) {
    if (timer != 0 || rc != 0) return;
    _started = true;
    // Each tick covers a tenth of the remaining way, so after 50 ticks about 0.5 of 100 pixels is
    // left, which fire() removes by snapping to the target.
    x += (xx - x) * 0.1;
    y += (yy - y) * 0.1;
    // For example, 350 to 10 turns back through 340 degrees, while -10 to 10 turns through 20.
    image_angle += (jd - image_angle) * 0.1;  // no wrap: the sign of the start angle picks the way round
    // `time` rises by 1 per frame, so a delay of 20 fires at 70. The delay must be whole and not
    // below -50, or the two are never equal and the cannon keeps waiting.
    if (time == kApproach + ddtime) fire();
    else alarm[0] = 1;
}

void vesk_cannon1::fire() {
    // Placed at the exact target and one depth behind the cannon, so the muzzle covers the beam's
    // start.
    vesk_cannon2* beam = bw::instance_create<vesk_cannon2>(xx, yy, depth + 1);
    if (beam) {
        beam->cxtime = cxtime;
        beam->set_direction(jd - 90);
        beam->image_angle = jd;
        // Starts with no width and grows toward `x2`, the cannon's own scale.
        beam->image_xscale = 0;
        beam->image_yscale = image_yscale;
        beam->x2 = image_xscale;
    }
    // Ends the aiming in on_alarm() and switches on the recoil and the room check.
    rc = 1;
    image_angle = jd;
    x = xx;
    y = yy;
    image_index = 1;
    bw::play_sound("snd_blaster_beam");
    bw::instance_create<camera_shaker>(0, 0, 0);
}

void vesk_cannon1::on_step() {
    set_direction(image_angle - 90);
    if (rc == 1) {
        // The speed goes below 0, so the cannon moves opposite to its aim and faster each step:
        // 0.4, 0.8, 1.2, adding up to 22 pixels after ten steps.
        set_speed(speed() - kRecoil);
        dztime += 1;
    }
    if (_started) time += 1;
    if (dztime == 5) image_index = 2;
    if (dztime == 10) image_index = 3;
}

void vesk_cannon1::on_end_step() {
    // Cannons may fly in from outside the room, so the check must wait until the shot.
    if (rc != 1) return;
    const bw::RoomDef* room = bw::rt().room_def(bw::rt().room());
    if (!room) return;
    // Uses the whole box, so a cannon that is still partly in view stays.
    const bw::Box b = bw::instance_box(*this);
    if (b.r < 0 || b.b < 0 || b.l > room->width || b.t > room->height) bw::instance_destroy(this);
}

void vesk_cannon1::on_draw() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    if (s) {
        draw_self();
        return;
    }
    // Without its art the cannon is still visible where it aims.
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_colour(0xFFFFFF);
    c.draw_circle(x, y, 12 * std::abs(image_xscale));
    c.reset_state();
}

vesk_cannon1* vesk_cannon_make(double x, double y, double angle, double tx, double ty, double ta, double delay,
                               double xscale, double yscale, double beam_time) {
    vesk_cannon1* c = bw::instance_create<vesk_cannon1>(x, y, kDepth);
    if (!c) return nullptr;
    c->image_angle = angle;
    c->jd = ta;
    c->xx = tx;
    c->yy = ty;
    c->ddtime = delay;
    c->cxtime = beam_time;
    c->image_xscale = xscale;
    c->image_yscale = yscale;
    return c;
}

// The same call without a result, in the form registered as a script below.
void vesk_cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double xscale,
                 double yscale, double beam_time) {
    vesk_cannon_make(x, y, angle, tx, ty, ta, delay, xscale, yscale, beam_time);
}

BW_SCRIPT(vesk_cannon);

// ---- beam ----------------------------------------------------------------------------------

vesk_cannon2::vesk_cannon2() {
    sprite_index = beam_sprite();
    image_speed = 0;
}

void vesk_cannon2::on_create() {
    // The beam sits just under its cannon, not at the bullets' depth.
    const double d = depth;
    battle_bullet::on_create();
    depth = d;
}

// Contact is tested before the beam changes, and only above alpha 0.8, so it stops hurting about
// four steps into the fade. The hit may destroy the beam, hence the alive() test before moving on.
void vesk_cannon2::on_step() {
    // A beam of no width yet touches nothing.
    if (image_alpha > 0.8 && image_xscale != 0 && bw::instance_has_mask(*this) &&
        bw::place_meeting(*this, x, y, bw::type_id<battle_pdd>()))
        Battle_CallSoulEventBulletCollision(this);
    if (!alive()) return;
    set_speed(speed() - kRecoil);
    // Widens for `cxtime` steps, closing 13 percent of the gap each time: toward 1 it goes 0.13,
    // 0.2431 and so on without overshooting. The fade then adds 20 steps, so a `cxtime` of 30
    // gives a life of 50.
    if (time < cxtime) {
        image_xscale += (x2 - image_xscale) * 0.13;
    } else {
        image_xscale += (0 - image_xscale) * 0.1;
        image_alpha -= 0.05;
        if (image_alpha <= kAlphaGone) {
            bw::instance_destroy(this);
            return;
        }
    }
    time += 1;
}

void vesk_cannon2::on_draw() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    if (!s) return;
    // Calm effects: a dim beam, opaque so that crossing beams do not add up, that changes no
    // pixel over black by a flash's worth of luminance. Its width and fade are those of the
    // beam that hurts.
    const double blend = image_blend;
    if (Screen_Calm()) image_blend = kCalmBeamColour;
    draw_into_board();
    draw_self();
    image_blend = blend;
}

void vesk_cannon2::on_user(int hook) {
    if (hook == BATTLE_BULLET_EVENT_SOUL_COLLISION) {
        Battle_StandardHurt();
        return;
    }
    battle_bullet::on_user(hook);
}
