// The second object of the final turn: a red sea rising and falling under a full-width board,
// rain, platforms, hands, spears and tridents, until the view turns and goes dark.
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "boss/boss_bullets.h"
#include "boss/effects.h"
#include "core/fight_globals.h"
#include "boss/hei.h"
#include "boss/mechanics.h"
#include "boss/turn_8.h"
#include "boss/turn_8_common.h"
#include "boss/turn_kit.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/random.h"

using namespace final_turn;
using namespace turnkit;

BW_REGISTER(battle_turn_8_1, bw::Instance) {
    f.add("time", &battle_turn_8_1::time).add("ok", &battle_turn_8_1::ok).add("awa", &battle_turn_8_1::awa);
    f.add("jd", &battle_turn_8_1::jd).add("fw", &battle_turn_8_1::fw).add("qwq", &battle_turn_8_1::qwq);
    f.add("bgm", &battle_turn_8_1::bgm).add("xhg", &battle_turn_8_1::xhg).add("xy", &battle_turn_8_1::xy);
}

namespace {

enum Timer { kPlatforms = 0, kHighBones = 1, kLowBones = 2, kRightStream = 3, kStillness = 4, kPanelBones = 5,
             kDrops = 6 };

// The counted frame on which at_frame starts the track. music_lock subtracts it from time, so this
// value and case 30 must change together.
constexpr double kMusicT0 = 30;

// Each call consumes the shared random sequence, so adding, dropping or reordering calls changes
// the draws that follow in a replayed fight.
double irand(double a, double b) { return bw::rng().irandom_range(a, b); }

// Four legs of a spear's feint and thrust: offsets from the start, each reached in turn.
struct Leg { double to, frames, after; };
// Queues all four legs at once, so each delay counts from the call and not from the end of the leg
// before. With base 40 and legs {30,20,0}, {20,10,20}, {90,40,30}, {0,40,150}, the field goes 40
// to 70 by frame 20, 60 by 30, 130 by 70, holds, then returns to 40 between 150 and 190.
void spear_path(bw::Instance* s, const char* field, double base, const std::array<Leg, 4>& legs) {
    double from = base;
    for (const Leg& l : legs) {
        tween(s, field, from, base + l.to, l.frames, l.after);
        from = base + l.to;
    }
}

battle_tm* spear(double x, double y, double angle, double group) {
    battle_tm* s = bw::instance_create<battle_tm>(x, y, 0);
    s->image_xscale = 2;
    s->image_yscale = 4;
    s->image_angle = angle;
    s->id2 = group;
    return s;
}

// Gathers the spears first and calls fn afterwards, so fn may destroy them without disturbing the
// walk. The exact type test leaves out objects derived from battle_tm; a negative group selects
// every group.
void each_spear(double group, const std::function<void(battle_tm*)>& fn) {
    std::vector<battle_tm*> all;
    bw::with_each<battle_tm>([&](battle_tm* t) {
        if (t->object_index == bw::type_id<battle_tm>() && (group < 0 || t->id2 == group)) all.push_back(t);
    });
    for (battle_tm* t : all) fn(t);
}

// The cover is opaque 30 frames after the call, which is when at_frame flips the view: 1170 leads
// to 1200, and 2130 to 2160. Moving one frame means moving its partner.
void blink() {
    hei* h = cover(-50000, 0, 0);
    tween(h, "image_alpha", 0, 1, 30);
    tween(h, "image_alpha", 1, 0, 30, 30);
}

void drifting_platform(double x, double y) {
    if (bw::Instance* p = spawn("battle_plate_purple", x, y, -10)) {
        p->image_xscale = 0.4;
        p->set_speed(-1);
    }
}

// Growth lasts roughly 30 to 70 frames, well short of the 320 or 640 passed as shrink_after, so
// the two tweens on image_yscale do not overlap.
void rising_bone(double y, double speed, double lmin, double shrink_after) {
    const double angle = irand(-20, 20);  // drawn before x, as it always was: recorded fights replay alike
    vesk_bone* b = bone(430 + irand(-10, 10), y, angle, 0, -50);
    b->set_speed(speed);
    const double L = bw::rng().random_range(lmin, 4);
    tween(b, "image_yscale", 0, L, 50 + irand(-20, 20));
    tween(b, "image_yscale", L, 0, 60, shrink_after);
}

void strike_mark(double x, double y) { bw::instance_create<battle_qt>(x, y, 0); }

// The step points away from the direction of travel, so the row enters one bone after another.
// From 660 with step 13, the twelfth bone starts at 803 and all move left at 0.8.
void bone_row(double x0, double step, double speed, double group) {
    for (int k = 0; k < 12; ++k) {
        vesk_bone* b = bone(x0 + step * k, 290, 0, bw::rng().random_range(3, 5), -50, 0, group);
        b->set_speed(speed);
    }
}

// Moves the group down by 100 relative to where each bone stands, leaving its sideways speed
// alone. The bones still exist afterwards; frame 4500 destroys them.
void sink_group(double group) {
    each_bone([group](vesk_bone& b) {
        if (b.id2 == group) tween_by(&b, "y", 100, 50, 0, ANIM_EASE_IN_OUT);
    });
}

}  // namespace

void battle_turn_8_1::on_create() {
    add_trace_keys();
    if (camera* c = cam()) {
        c->scale_x = c->scale_y = 4;
        tween(c, "scale_x", 4, 1, 180);
        tween(c, "scale_y", 4, 1, 180);
        _zooming = true;
        // Centres once right away, so the fourfold zoom is already aimed at the middle before the
        // first step runs.
        centre_zoom();
    }
}

// The view zooms out from the board centre: whatever the zoom, (320, 240) stays mid-screen.
void battle_turn_8_1::centre_zoom() {
    camera* c = cam();
    // Besides guarding the divisions against zero, this makes the method inert once the zoom has
    // ended, leaving at_frame free to set the camera's position and mirror its scale.
    if (!_zooming || !c || c->scale_x <= 0 || c->scale_y <= 0) return;
    // At scale 4 this gives x 240 and y 180, the corner of a 160 by 120 view centred on (320,
    // 240). At scale 1 both come to 0.
    c->x = 320 - 320 / c->scale_x;
    c->y = 240 - 240 / c->scale_y;
    c->update_view();
    // The test for exactly 1 comes after the position is written, so the last pass leaves the
    // camera at (0, 0).
    if (c->scale_x == 1 && c->scale_y == 1) _zooming = false;
}

// Zoom and music are corrected even on frames that do not count; only counted frames advance time.
// Since time rises by exactly 1, each case in at_frame is met once and none is jumped over.
void battle_turn_8_1::on_step() {
    centre_zoom();
    music_lock(bgm, time, kMusicT0);
    if (!frame_counts()) return;
    time += 1;
    at_frame(int(time));
}

// qwq is both counter and state: from 0 up it counts calls in a row with the same soul x, -1 means
// launch, and -2 means done. The launch test follows the count, so reaching 180 creates the
// trident in the same call. Only x is compared, so jumping on the spot still counts as standing
// still.
void battle_turn_8_1::watch_stillness() {
    battle_soul_blue_down* s = bw::instance_first<battle_soul_blue_down>();
    if (qwq >= 0) {
        if (s && s->x == _last_soul_x) qwq += 1;
        else qwq = 0;
        if (qwq >= 180) qwq = -1;
    }
    if (qwq == -1) {
        battle_soul* any = Battle_Soul();
        auto* t = bw::instance_create<battle_3cj>(any ? any->x : 320, 50, 0);
        t->image_angle = -90;
        qwq = -2;
    }
    // Without a blue soul the stored x becomes -1, so the count does not carry on from an old
    // position when one appears.
    _last_soul_x = s ? s->x : -1;
}

// Each case sets its own alarm again, so a stream started once by at_frame keeps going until
// at_frame writes -1 to that alarm.
void battle_turn_8_1::on_alarm(int timer) {
    switch (timer) {
    case kPlatforms: {
        const double y = 360 + irand(-10, 10);
        if (bw::Instance* p = spawn("battle_plate_purple", 480, y, -10)) {
            p->image_xscale = 0.4;
            p->set_speed(-1);
            // The platform climbs 100 while drifting left by 1 a frame. The drop begins after 320
            // frames, when it has travelled from 480 to about 160.
            tween(p, "y", y, y - 100, 30);
            tween(p, "y", y - 100, y, 30, 320);
        }
        alarm[kPlatforms] = 60;
        break;
    }
    case kHighBones: rising_bone(160, -1, 1, 320); alarm[kHighBones] = 60; break;
    case kLowBones: rising_bone(320, -0.5, 2, 640); alarm[kLowBones] = 60; break;
    case kRightStream:
        for (double y : {340.0, 140.0}) {
            vesk_bone* b = bone(y == 340 ? 650 : 680, y, irand(-3, 3), 5, -500);
            b->set_speed(-1);
        }
        drifting_platform(680, 260);
        alarm[kRightStream] = 60;
        break;
    case kStillness: watch_stillness(); alarm[kStillness] = 1; break;
    // The two bones start at the x of the side panels opened at 3570 and close in at 2 a frame, so
    // they meet at x 320 after about 100 frames.
    case kPanelBones: {
        vesk_bone* o = bone(120, 320, 0, 5, -50, VESK_BONE_ORANGE);
        o->set_speed(2);
        vesk_bone* w = bone(520, 345, 0, 5, -50);
        w->set_speed(-2);
        alarm[kPanelBones] = 60;
        break;
    }
    case kDrops: {
        battle_soul* s = Battle_Soul();
        vesk_bone* b = bone((s ? s->x : 320) + irand(-100, 100), 140, 0, 0.6, -520);
        b->set_vspeed(2);
        b->image_alpha = 1;
        alarm[kDrops] = 20;
        break;
    }
    default: break;
    }
}

// The soul's position is read once before the switch, with the room centre as fallback, so all
// marks and tridents of one frame use the same point.
void battle_turn_8_1::at_frame(int frame) {
    battle_soul* soul = Battle_Soul();
    const double sx = soul ? soul->x : 320, sy = soul ? soul->y : 240;
    switch (frame) {
    case 30: {
        cover(-5000, 2, 0.1);
        set_buttons_alpha(0);
        bgm = start_track("spq_3", false);
        auto* band = bw::instance_create<battle_xh>(640, 230, 10);
        band->image_xscale = 6;
        tween(band, "image_alpha", 0, 1, 30);
        // The surface lies near 270 + xhg, so this raises it from about 320 to 297. The change of
        // -22 at 1170 brings it to about 275.
        tween(this, "xhg", 50, 27, 600);
        break;
    }
    case 240: alarm[kPlatforms] = alarm[kHighBones] = 1; break;
    case 270:
        Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
        // The soul is fetched again because the pointer read at the top may belong to the soul
        // that was just replaced.
        if (battle_soul* s = Battle_Soul()) s->y += 1;
        break;
    case 540: alarm[kLowBones] = 1; break;
    case 1170:
    case 2130:
        blink();
        if (frame == 1170) tween_by(this, "xhg", -22, 600);
        break;
    case 1200: {
        heal();
        xy = bw::instance_create<battle_xy>(0, 0, 0)->id;
        // The view mirrors about its own centre, so it stays over the room while flipped.
        if (camera* c = cam()) {
            c->x = 0;
            c->scale_x = -1;
        }
        break;
    }
    case 2160:
        heal();
        if (camera* c = cam()) {
            c->x = 0;
            c->scale_x = 1;
        }
        bone_row(660, 13, -0.8, 10);
        // xy holds an id and not a pointer, so if the object has gone in the meantime the lookup
        // simply fails and the write is skipped.
        if (auto* r = bw::as<battle_xy>(bw::rt().find(xy))) r->a = 2;
        break;
    // After 480 frames at 0.8 the first row has moved 384 and stands at about x 276 to 419. It
    // sinks there while group 11 enters from the left.
    case 2640:
        sink_group(10);
        bone_row(-20, -13, 0.8, 11);
        break;
    case 3120: {
        sink_group(11);
        alarm[kPlatforms] = alarm[kHighBones] = alarm[kLowBones] = -1;
        // The stillness watch begins 300 frames after the streams change. qwq and _last_soul_x are
        // prepared here so that its first call has something to compare with.
        alarm[kStillness] = 300;
        alarm[kRightStream] = 1;
        qwq = 1;
        _last_soul_x = sx;
        if (bw::Instance* h = spawn("battle_shou", 200, 450, 0)) {
            tween(h, "y", 400, 300, 60);
            tween(h, "speed", 0, 3, 60, 60);
        }
        if (bw::Instance* h = spawn("battle_shou", 440, 450, 0)) {
            h->image_xscale = -1;
            tween(h, "y", 430, 330, 60, 120);
            tween(h, "speed", 0, -3, 60, 180);
        }
        break;
    }
    case 3570: {
        tween(panel(320, 130, 2.5, 0, 0, -100), "image_yscale", 0, 16, 60);
        tween(panel(520, 130, 0, 35, 0, -100), "image_xscale", 0, 2.5, 60);
        tween(panel(120, 130, 0, 35, 0, -100), "image_xscale", 0, -2.5, 60);
        alarm[kPanelBones] = 1;
        break;
    }
    case 4200:
        alarm[kRightStream] = alarm[kStillness] = alarm[kPanelBones] = -1;
        // Folding starts from each panel's own height, as one was opened to 16 and the others
        // stand at 35. It takes 270 frames and so ends before 4500 destroys the panels.
        bw::with_each<battle_board_fk>([](battle_board_fk* p) { tween(p, "image_yscale", p->image_yscale, 0, 270); });
        bw::with_each<battle_3cj>([](battle_3cj* t) { tween(t, "vspeed", 0, 5, 60, 60); });
        break;
    case 4500:
        Battle_SetSoul(bw::type_id<battle_soul_red>());
        Camera_Shake(4, 4, 4, 4);
        for (auto [hx, hy] : {std::pair{-20.0, 350.0}, std::pair{-120.0, 300.0}, std::pair{-220.0, 330.0}})
            if (bw::Instance* h = spawn("battle_shou", hx, hy, 0)) h->set_speed(2);
        bw::instance_destroy_all(bw::type_id<vesk_bone>());
        destroy_all("battle_plate_purple");
        bw::instance_destroy_all(bw::type_id<battle_board_fk>());
        break;
    case 4530:
        for (int k = 0; k < 12; ++k) {
            battle_tm* s = spear(-100 + 50.0 * k, 40, 225, 1);
            // Both coordinates get the same offsets, so the spear moves along a diagonal. The set
            // at 4650 mirrors the x offsets to come from the other side.
            for (const char* f : {"x", "y"})
                spear_path(s, f, f[0] == 'x' ? s->x : s->y, {{{30, 20, 0}, {20, 10, 20}, {90, 40, 30}, {0, 40, 150}}});
        }
        break;
    case 4650:
        for (int k = 0; k < 12; ++k) {
            battle_tm* s = spear(740 - 60.0 * k, 40, 135, 2);
            spear_path(s, "x", s->x, {{{-30, 20, 0}, {-20, 10, 20}, {-110, 40, 30}, {0, 40, 150}}});
            spear_path(s, "y", s->y, {{{30, 20, 0}, {20, 10, 20}, {110, 40, 30}, {0, 40, 150}}});
        }
        break;
    case 4800:
        for (int k = 0; k < 12; ++k) {
            battle_tm* up = spear(60.0 * k, 440, 0, 3);
            spear_path(up, "y", 440, {{{-30, 20, 0}, {-20, 10, 20}, {-90, 40, 30}, {0, 40, 150}}});
            battle_tm* down = spear(60.0 * k + 30, 0, 180, 4);
            // The last leg ends at 20 and not at the start, leaving these spears in view. Group 4
            // lets frame 5190 pick out just this set and lift it by 30, to -10.
            spear_path(down, "y", 0, {{{30, 20, 0}, {20, 10, 20}, {90, 40, 30}, {20, 40, 150}}});
        }
        break;
    case 4950:
        for (int k = 0; k < 12; ++k)
            if (bw::Instance* h = spawn("battle_shou2", 60.0 * k, 390, 0)) {
                tween(h, "y", 390, 300, 40);
                tween(h, "y", 300, 430, 60, 150);
            }
        bw::instance_destroy_all(bw::type_id<battle_3cj>());
        break;
    // The tridents start 120 to either side of the soul's x as it is on this frame, with mirrored
    // angles; they do not follow later movement through sx.
    case 5050: {
        for (auto [dx, angle] : {std::pair{-120.0, -45.0}, std::pair{120.0, -135.0}}) {
            auto* t = bw::instance_create<battle_3cj>(sx + dx, 90, 0);
            t->image_angle = angle;
            t->timemb = 17;
            t->sudu = 15;
        }
        bw::instance_destroy_all(bw::type_id<vesk_bone>());
        break;
    }
    case 5127:
        Camera_Shake(4, 4, 4, 4);
        play("snd_dong");
        break;
    case 5190:
        strike_mark(sx, sy);
        bw::with_each<battle_3cj>([](battle_3cj* t) { tween(t, "speed", 0, 5, 60); });
        each_spear(4, [](battle_tm* s) { tween_by(s, "y", -30, 20); });
        alarm[kDrops] = 1;
        break;
    case 5250:
        strike_mark(sx - 30, sy - 30);
        strike_mark(sx + 30, sy + 30);
        break;
    case 5310:
        strike_mark(sx + 30, sy - 30);
        strike_mark(sx - 30, sy + 30);
        break;
    case 5340:
        strike_mark(sx, sy);
        alarm[kDrops] = -1;
        break;
    // The 180-frame turn of camera and soul outlasts this object, which is destroyed at 5590. It
    // ends near 5600, before battle_turn_8_2 sets both angles back to 0 on its own frame 30, about
    // 5610.
    case 5420: {
        if (camera* c = cam()) tween(c, "angle", 0, 90, 180);
        if (soul) tween(soul, "image_angle", 0, -90, 180);
        Player_SetSpd(0);
        tween(cover(-50000, 0, 0), "image_alpha", 0, 1, 180);
        each_cover([](hei* h) { h->image_yscale = 2; });
        tween_by(this, "xhg", 100, 180);
        each_spear(-1, [](battle_tm* s) { bw::instance_destroy(s); });
        dravik = 100;
        bw::rt().set_game_speed(60);
        break;
    }
    case 5580:
        bw::instance_destroy_all(bw::type_id<battle_board_fk>());
        bw::instance_destroy_all(bw::type_id<vesk_bone>());
        each_spear(-1, [](battle_tm* s) { bw::instance_destroy(s); });
        bw::instance_destroy_all(bw::type_id<battle_shou>());
        bw::instance_destroy_all(bw::type_id<battle_xh>());
        bw::instance_destroy_all(bw::type_id<battle_xy>());
        bw::instance_destroy_all(bw::type_id<battle_xy2>());
        set_gauge_depth(-700);
        bw::instance_destroy_all(bw::type_id<battle_turn_8>());
        // Set again because the sea may have drained the gauge since 5420.
        dravik = 100;
        dravikLV = 0;
        // The next phase starts while this object has ten frames left, so both exist for a short
        // time.
        bw::instance_create<battle_turn_8_2>(0, 0, -500);
        break;
    case 5590: bw::instance_destroy(this); break;
    default: break;
    }
}

void battle_turn_8_1::on_draw() {
    bw::gfx::Canvas& cv = bw::rt().canvas();
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    // The sea goes onto the board's surface if that can be made the target, otherwise straight
    // onto the canvas. pushed keeps the later pop matched to a push that succeeded.
    const bool pushed = surface && cv.push_target(surface);
    // Colours here have red in the low byte, so 0x0000FF is red.
    cv.set_colour(0x0000FF);
    cv.set_alpha(1);
    double a = 0;
    // jd and fw advance for each column and carry over to the next draw, which is what makes the
    // waves move. One draw adds 640 × 0.005 = 3.2 to jd; fw stays within 5 either way, and so does
    // the surface around 270 + xhg.
    for (int x = 0; x < 640; ++x) {
        a = std::sin(jd) * fw;
        cv.draw_rectangle(x, 270 + xhg + a, x + 1, 480);
        jd += 0.005;
        fw = 5 * std::sin(4 * jd);
    }
    if (pushed) cv.pop_target();
    cv.set_colour(0xFFFFFF);
    // a still holds the last column's wave, so a single height stands for the whole sea when the
    // soul is tested.
    sea_top = 270 + xhg + a;
    // Standing in the sea drains composure fast.
    if (battle_soul* s = Battle_Soul(); s && s->y > sea_top) {
        // This runs per draw and not per counted frame. From 100, with nothing refilling it, the
        // gauge is used up in 34 draws.
        dravik -= 3;
        bw::with_each<battle_dravik>([](battle_dravik* g) { g->lqsj = 30; });
    }
}
