/*
 * Holds the small hazards and effects that the attack turns place on the board. Those that react
 * to the player ask on_proxy() whether they touch `battle_pdd`; the platform instead looks for the
 * downward blue soul itself. Plain bullets and tridents report a contact to the soul's event and
 * take the HP in on_user(), whereas the strike mark hurts the player directly. Much of the drawing
 * goes through Battle_DrawIntoBoard, so it shows inside the board.
 */
#include "boss/boss_bullets.h"

#include <cmath>

#include "battle/battle_board.h"
#include "battle/battle_soul.h"
#include "battle/battle_turn.h"
#include "core/fight_globals.h"
#include "boss/mechanics.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSpr3cj("spr_3cj");
const bw::SpriteName kSprPlateGreen("spr_plate_green");
const bw::SpriteName kSprQt("spr_qt");
const bw::SpriteName kSprTm("spr_tm");
const bw::SpriteName kSprXh("spr_xh");
const bw::SpriteName kSprXy("spr_xy");
}  // namespace

BW_REGISTER(battle_qt, bw::Instance) { f.add("_time", &battle_qt::_time); }
BW_REGISTER(battle_xy, bw::Instance) { f.add("a", &battle_xy::a).add("b", &battle_xy::b); }
BW_REGISTER(battle_xy2, bw::Instance) {}
BW_REGISTER(battle_tm, battle_bullet) { f.add("id2", &battle_tm::id2); }
BW_REGISTER(battle_xh, bw::Instance) { f.add("jd", &battle_xh::jd).add("yy", &battle_xh::yy); }
BW_REGISTER(battle_3cj, battle_tm) {
    f.add("dh", &battle_3cj::dh).add("time", &battle_3cj::time).add("timemb", &battle_3cj::timemb);
    f.add("sudu", &battle_3cj::sudu);
}
BW_REGISTER(battle_plate_green, bw::Instance) {}

namespace {

// The mask is checked first, so an instance without one counts as no contact.
bool on_proxy(bw::Instance& i) {
    return bw::instance_has_mask(i) && bw::place_meeting(i, i.x, i.y, bw::type_id<battle_pdd>());
}


// Angle, blend and sprite come from the instance; frame, place, scale and alpha come from the
// caller, which lets one instance be drawn several times in different forms. Nothing is drawn when
// the sprite is missing.
void sprite_at(bw::gfx::Canvas& c, const bw::Instance& i, int frame, double x, double y, double xs, double ys,
               double alpha) {
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(i.sprite_index))
        c.draw_sprite(*s, frame, x, y, xs, ys, i.image_angle, uint32_t(i.image_blend), alpha);
}

void self_Battle_DrawIntoBoard(const bw::Instance& i) {
    Battle_DrawIntoBoard([&](bw::gfx::Canvas& c) {
        sprite_at(c, i, int(i.image_index), i.x, i.y, i.image_xscale, i.image_yscale, i.image_alpha);
    });
}

}  // namespace

// --- strike mark ---------------------------------------------------------------------------

void battle_qt::on_create() {
    sprite_index = kSprQt.id();
    image_speed = 0;
    image_xscale = image_yscale = 2;
    image_alpha = 0;
}

// Fifty steps of 0.02 bring the mark to full opacity just as it strikes. The equality tests need
// `_time` to be whole: a start at 0.5 would pass 40 and 50 without matching, and the strike would
// not happen.
void battle_qt::on_step() {
    if (_time < 50) image_alpha += 0.02;
    if (_time == 40) image_index = 1;
    if (_time == 50) {
        image_index = 2;
        // Tested in this one frame only, so a player who arrives later is not hit.
        if (on_proxy(*this)) {
            for (int k = 0; k < 3; ++k) bw::play_sound("snd_hurt");
            Player_Hurt(30);
            Camera_Shake(2, 2, 4, 4);
        }
    }
    if (_time >= 50) {
        image_xscale += 0.03;
        image_yscale += 0.03;
        image_alpha -= 0.05;
    }
    _time += 1;
}

// --- rain ----------------------------------------------------------------------------------

void battle_xy::on_create() { alarm[0] = 1; }

// The alarm set at creation waits one frame, so values for `a` and `b` assigned right after
// creating the rain already count for the first burst. Both are cut to whole numbers: 2.9 drops
// means 2.
void battle_xy::on_alarm(int timer) {
    if (timer != 0) return;
    for (int k = 0; k < int(a); ++k) bw::instance_create<battle_xy2>(bw::rng().irandom(640), -10, -500);
    alarm[0] = int(b);
}

void battle_xy2::on_create() {
    sprite_index = kSprXy.id();
    image_speed = 0;
    image_index = bw::rng().irandom(3);
    set_vspeed(bw::rng().random_range(2, 3));
    // Alpha also tells the two kinds of drop apart. The exact comparisons with 1 in the step and
    // draw code depend on it, so fading a drop would change how it behaves.
    image_alpha = bw::rng().irandom(1) == 0 ? 0.6 : 1;
}

void battle_xy2::on_step() {
    const bool opaque = image_alpha == 1;
    // Opaque drops end at y 280, faint ones fall on to 500.
    if (y > 500 || (opaque && y > 280)) {
        bw::instance_destroy(this);
        return;
    }
    // Each frame of contact sets the value to 30 again, so it cannot run down while a drop is
    // touching.
    if (opaque && on_proxy(*this))
        bw::with_each<battle_dravik>([](battle_dravik* g) { g->lqsj = 30; });
}

void battle_xy2::on_draw() {
    if (image_alpha == 1) self_Battle_DrawIntoBoard(*this);
    draw_self();
}

// --- plain bullet --------------------------------------------------------------------------

void battle_tm::on_create() {
    battle_bullet::on_create();
    // A sprite that is already set is kept.
    if (sprite_index < 0) sprite_index = kSprTm.id();
    image_speed = 0;
}

// Only reports the contact; the loss of HP happens in on_user(). A bullet with alpha 0 does not
// hit.
void battle_tm::on_step() {
    if (image_alpha > 0 && on_proxy(*this)) Battle_CallSoulEventBulletCollision(this);
}

void battle_tm::on_user(int hook) {
    if (hook == BATTLE_BULLET_EVENT_SOUL_COLLISION) {
        Battle_StandardHurt();
        return;
    }
    battle_bullet::on_user(hook);
}

// --- band ----------------------------------------------------------------------------------

void battle_xh::on_create() {
    sprite_index = kSprXh.id();
    image_speed = 0;
    // The creation height becomes the middle of the sway. To move the band later, change `yy`,
    // because `y` is overwritten in every step.
    yy = y;
}

void battle_xh::on_step() {
    // `jd` is in radians, so at 0.02 per frame one full sway of 10 pixels up and down takes about
    // 314 frames.
    y = yy + 10 * std::sin(jd);
    jd += 0.02;
    image_xscale += 0.002;
}

void battle_xh::on_draw() { self_Battle_DrawIntoBoard(*this); }

// --- trident -------------------------------------------------------------------------------

void battle_3cj::on_create() {
    battle_tm::on_create();
    // Set after the parent's on_create(), which would otherwise leave the plain bullet's sprite in
    // place.
    sprite_index = kSpr3cj.id();
    image_index = 0;
}

void battle_3cj::on_step() {
    if (on_proxy(*this)) Battle_CallSoulEventBulletCollision(this);
    // Reporting the hit may have destroyed this instance, so it must not go on to move.
    if (!alive()) return;
    // `dh` is also the state: above 0 it warns, at 0 it dashes, at -1 it is finished. It has to
    // start whole, since 0.5 would skip past 0 and the dash would not begin. With the defaults the
    // dash covers 15 frames of 10, or 150 pixels.
    if (dh > 0) dh -= 1;
    if (dh == 0) {
        if (time == 0) {
            bw::play_sound("snd_slice");
            // The heading is read when the dash starts, so turning the trident during the warning
            // still changes its path.
            set_direction(image_angle);
            set_speed(sudu);
        }
        if (time < timemb) {
            time += 1;
        } else {
            dh = -1;
            set_speed(0);
        }
    }
}

void battle_3cj::on_draw() {
    Battle_DrawIntoBoard([&](bw::gfx::Canvas& c) {
        if (dh >= 0) {
            // The warning closes from full height to a thin line while it grows more solid: at
            // `dh` 30, `k` is 0.5, the height factor 0.525 and the alpha 0.45. The line stays at 5
            // percent height during the dash. A shorter warning starts partly closed, as 60 is
            // fixed here.
            const double k = (60 - dh) / 60;
            sprite_at(c, *this, 1, x, y, image_xscale * 5, image_yscale * (1 - 0.95 * k), 0.9 * k);
        }
        // Half a frame's movement, used to space the ghost copies. Moving right at 10, they lie
        // 15, 10 and 5 pixels behind the trident, which is drawn last and so on top.
        const double dx = std::fabs(x - xprevious) / 2, dy = std::fabs(y - yprevious) / 2;
        sprite_at(c, *this, 0, xprevious - dx, yprevious - dy, image_xscale, image_yscale, 0.7);
        sprite_at(c, *this, 0, xprevious, yprevious, image_xscale, image_yscale, 0.7);
        sprite_at(c, *this, 0, x - dx, y - dy, image_xscale, image_yscale, 0.7);
        sprite_at(c, *this, 0, x, y, image_xscale, image_yscale, image_alpha);
    });
}

// --- green platform ------------------------------------------------------------------------

void battle_plate_green::on_create() {
    sprite_index = kSprPlateGreen.id();
    image_speed = 0;
}

void battle_plate_green::on_step() {
    if (!bw::instance_exists(bw::type_id<battle_turn>())) {
        bw::instance_destroy(this);
        return;
    }
    // Only the downward blue soul is carried. Each step closes 30 percent of the gap to 9 pixels
    // above the platform: with the platform at 203 and the soul at 200, the target is 194 and the
    // soul moves to 198.2.
    const int soul = bw::instance_place(*this, x, y, bw::type_id<battle_soul_blue_down>());
    if (bw::Instance* s = bw::rt().find(soul)) s->y += (y - 9 - s->y) * 0.3;
}

void battle_plate_green::on_draw() { self_Battle_DrawIntoBoard(*this); }
