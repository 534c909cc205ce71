// The last phase of the final turn and the ending: a poem over a tall swaying board, bone
// streams, silent cannon storms, the boss's return, a fade to black, the cleared flag, restart.
#include <array>
#include <tuple>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "boss/boss_bullets.h"
#include "presentation/anim.h"
#include "boss/plate_purple.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "battle/battle_turn.h"
#include "boss/cannon.h"
#include "boss/effects.h"
#include "core/fight_globals.h"
#include "boss/hei.h"
#include "boss/logo.h"
#include "boss/turn_8.h"
#include "boss/turn_8_common.h"
#include "boss/turn_kit.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/random.h"
#include "runtime/scripts.h"
#include "runtime/named.h"

const bw::SpriteName kSprTexiao("spr_texiao");

using namespace final_turn;
using namespace turnkit;

// Vesk_DebugFinalPhase finds the running track through the name "bgm", so that string has to stay
// in step with its get_field call.
BW_REGISTER(battle_turn_8_2, bw::Instance) {
    f.add("time", &battle_turn_8_2::time).add("ok", &battle_turn_8_2::ok).add("awa", &battle_turn_8_2::awa);
    f.add("jd", &battle_turn_8_2::jd).add("qwq", &battle_turn_8_2::qwq).add("row", &battle_turn_8_2::row);
    f.add("bgm", &battle_turn_8_2::bgm).add("fw", &battle_turn_8_2::fw);
}

namespace {

// Indices into alarm[]. at_frame starts a pattern by giving its timer a small count and stops it
// with -1; in between on_alarm rearms it.
enum Timer { kStreamA = 0, kStreamB = 1, kSideCannons = 2, kLastDodge = 3, kRing = 4, kRandomCannons = 5 };

// The frame of the row that starts "spq_4"; both music_lock and the seek after a developer jump
// count from it.
constexpr double kMusicT0 = 30;

double irand(double a, double b) { return bw::rng().irandom_range(a, b); }

// A rising line drawn afresh, its four numbers drawn in this order, one a statement (the order
// of draws inside one expression is the compiler's, and a replay needs the same one everywhere).
battle_turn_8_2::RisingLine rising_line(double y_spread, double longest, double slowest) {
    battle_turn_8_2::RisingLine l{};
    l.x = irand(10, 630);
    // Starts at 650 or lower, below the 480-pixel screen, so a line enters from beneath instead of
    // popping up in view.
    l.y = 640 + irand(10, y_spread);
    l.length = irand(12, longest);
    l.speed = irand(slowest, 7);
    return l;
}

void destroy_bones_if(const std::function<bool(vesk_bone*)>& pred) {
    each_bone([&](vesk_bone& b) {
        if (pred(&b)) bw::instance_destroy(&b);
    });
}

// Bones of one exact length step aside from the middle.
void part_bones(double length) {
    each_bone([length](vesk_bone& b) {
        // The exact comparison works because the length is the same literal given to bone(): 2.2
        // picks the paired bones of kStreamA and 3 the two side bars of kLastDodge. Changing a
        // length there means changing it in the at_frame call as well. Bones exactly at 320 stay
        // put.
        if (b.image_yscale != length) return;
        if (b.x < 320) tween_by(&b, "x", -35, 60);
        else if (b.x > 320) tween_by(&b, "x", 35, 60);
    });
}

void place_soul(double x, double y) {
    if (battle_soul* s = Battle_Soul()) {
        s->x = x;
        s->y = y;
    }
}

void camera_at(double x, double y) {
    if (camera* c = cam()) {
        c->x = x;
        c->y = y;
    }
}

// Writes the half sizes straight into the board, so the new shape stands in the same frame; the
// rows that use it do so behind a black screen.
void board_at_once(double half_w, double half_h, double y) {
    if (battle_board* b = Battle_Board()) {
        b->left = b->right = half_w;
        b->up = b->down = half_h;
        b->y = y;
    }
}

}  // namespace

// Draws again until the row differs. With 15 rows there is always another to find, and the
// starting value 0 accepts the first draw.
int Turn8_NextRow(int previous) {
    int r = int(irand(1, 15));
    while (r == previous) r = int(irand(1, 15));
    return r;
}

bool Turn8_RecordCleared(double difficulty) {
    // A difficulty other than 0, 1 or 2 sets no flag, yet the file is still written. If writing
    // fails, the flag stays set in memory.
    if (difficulty == 0) nd0 = 1;
    else if (difficulty == 1) nd1 = 1;
    else if (difficulty == 2) nd2 = 1;
    const bool ok = Dravik_WriteCleared();
    if (!ok) Console_OutputLine("Final turn: could not write \"dravikndtg.sav\"; the clear is not recorded.");
    return ok;
}

void Turn8_ClampToBoard(double& sx, double& sy) {
    const battle_board* b = Battle_Board();
    if (!b) return;
    const double x0 = b->x - b->left + 8, x1 = b->x + b->right - 8;
    const double y0 = b->y - b->up + 7, y1 = b->y + b->down - 7;
    // The margins keep the soul's centre 8 pixels from the sides and 7 from top and bottom: a
    // board at x = 320 with 65 each way allows 263 to 377. When a board is too small for both
    // margins, that axis is left alone instead of being clamped to crossed limits.
    if (x0 <= x1) sx = std::fmin(std::fmax(sx, x0), x1);
    if (y0 <= y1) sy = std::fmin(std::fmax(sy, y0), y1);
}

void battle_turn_8_2::on_create() {
    add_trace_keys();
    for (RisingLine& l : lines) l = rising_line(100, 31, 5);
    row = 0;
}

void battle_turn_8_2::clamp_soul() {
    if (battle_soul* s = Battle_Soul()) Turn8_ClampToBoard(s->x, s->y);
}

void battle_turn_8_2::on_step() {
    // The clamp and the music lock come before the frame_counts test, so they also run on frames
    // when the counter stands still.
    clamp_soul();
    music_lock(bgm, time, kMusicT0);
    if (!frame_counts()) return;
    time += 1;
    // The sway starts one frame after row 30 turns the camera upright and ends at 2219, so it
    // cannot overwrite the position set at 2225. At 0.04 a frame the vertical cycle of 10 pixels
    // takes about 157 frames and the horizontal one of 3 pixels twice that.
    if (time >= 31 && time <= 2219) {
        if (camera* c = cam()) {
            c->y = 10 * std::sin(awa);
            c->x = 3 * std::sin(awa / 2);
        }
        awa += 0.04;
    }
    at_frame(int(time));
}

void battle_turn_8_2::side_cannon() {
    const int r = Turn8_NextRow(int(row));
    row = r;
    const double b = bw::rng().choose({170.0, 470.0});
    // Rows are 40 pixels apart, from 40 to 600.
    const double y = 40.0 * r;
    const double c = point_direction(b, y, 320, y) + 90;
    // The cannon comes from three times the distance further out: for b = 170 it starts at -280
    // and for 470 at 920, both beyond the screen edges, then settles at b facing the middle.
    vesk_cannon(b + 3 * (b - 320), y, c + 180, b, y, c, 0, 1, 2, 25);
}

void battle_turn_8_2::cannon_ring() {
    for (int k = 0; k < 4; ++k) {
        // Four cannons start on a circle of radius 600, a quarter turn (1.57) apart. R and Q swap
        // on odd steps to follow that turn, so with jd = 0 the first stops near (320, 490) and the
        // second near (570, 240), both 250 from the centre.
        const double p = jd;
        const double sx = 600 * std::sin(p) + 320, sy = 600 * std::cos(p) + 240;
        const double R = (k % 2 == 0) ? 200 : 250, Q = (k % 2 == 0) ? 250 : 200;
        const double tx = R * std::sin(p) + 320, ty = Q * std::cos(p) + 240;
        vesk_cannon(sx, sy, point_direction(sx, sy, 320, 240), tx, ty, point_direction(tx, ty, 320, 240) + 90, 0,
                    1, 2, 25);
        jd += 1.57;
    }
    // A sixth of a quarter turn extra, so the following ring is rotated by about 15 degrees and
    // leaves different gaps.
    jd += 0.26166666666666666;
    // Cannons are gathered first and destroyed afterwards, so the set is not changed while it is
    // being walked. New ones start at most 600 from the middle and so are not caught by the limit
    // of 700.
    std::vector<vesk_cannon1*> far;
    bw::with_each<vesk_cannon1>([&](vesk_cannon1* c) {
        if (std::abs(c->x - 320) > 700) far.push_back(c);
    });
    for (vesk_cannon1* c : far) bw::instance_destroy(c);
}

void battle_turn_8_2::on_alarm(int timer) {
    switch (timer) {
    case kStreamA: {
        // Both bones get the same shift, so the lane between them stays 100 wide while it weaves
        // 15 pixels to either side. One pair per 8 frames at speed 5 puts the pairs 40 pixels
        // apart.
        const double s = 15 * std::sin(qwq);
        qwq += 0.15;
        for (double bx : {270.0, 370.0}) bone(bx + s, 550, 45, 2.2, -10, 0, 1)->set_vspeed(-5);
        // Applies to any bone above -100, so it also clears what kStreamB throws, which has no
        // removal of its own.
        destroy_bones_if([](vesk_bone* b) { return b->y < -100; });
        alarm[kStreamA] = 8;
        break;
    }
    case kStreamB: {
        vesk_bone* l = bone(270, 550, 90, 2.4, -10, 0, 2);
        l->set_vspeed(-3);
        l->jdsudu = -3;
        vesk_bone* r = bone(370, 550, -90, 2.4, -10, 0, 2);
        r->set_vspeed(-3);
        r->jdsudu = 3;
        battle_soul* s = Battle_Soul();
        // Aims at the soul with an offset that follows qwq, the phase advanced by kStreamA, so
        // this stream relies on the other one running.
        const double x = (s ? s->x : 320) + 30 * std::sin(qwq);
        // Within 10 pixels of the middle the bone is always orange. The test short-circuits, so no
        // random number is drawn then, and the draws that follow depend on where the soul stands.
        const bool orange = std::abs(x - 320) <= 10 || bw::rng().choose({0, 1}) == 1;
        vesk_bone* m = bone(x, 520, 0, 0.6, -520, orange ? 2 : 0);
        m->set_vspeed(bw::rng().choose({-3.0, -4.0}));
        m->image_alpha = 1;
        m->jdsudu = 3;
        alarm[kStreamB] = 20;
        break;
    }
    case kSideCannons:
        side_cannon();
        alarm[kSideCannons] = 10;
        break;
    case kLastDodge: {
        vesk_bone* a = bone(200, 300, 0, 2, -500, 1);
        tween(a, "speed", 5, -2, 90);
        vesk_bone* b = bone(440, 300, 0, 2, -500, 1);
        tween(b, "speed", -5, 2, 90);
        // The bars start 30 pixels apart in height (200, 170, 140, 110) and fall 3 a frame, so one
        // passes a given point every 10 frames: right-hand side bar third, the two long centre
        // bars second and fourth.
        bone(260, 200, 90, 3, -500)->set_vspeed(3);
        bone(380, 140, 90, 3, -500)->set_vspeed(3);
        bone(320, 170, 90, 5, -500, 2)->set_vspeed(3);
        bone(320, 110, 90, 5, -500, 1)->set_vspeed(3);
        destroy_bones_if([](vesk_bone* v) { return v->y > 600; });
        alarm[kLastDodge] = 60;
        break;
    }
    case kRing:
        cannon_ring();
        alarm[kRing] = 8;
        break;
    case kRandomCannons: {
        // One draw a statement, in the order the arguments stand.
        const double x = irand(30, 610);
        const double tx = irand(200, 440);
        const double ty = irand(220, 420);
        const double ta = irand(1, 360);
        vesk_cannon(x, -30, 180, tx, ty, ta, 0, 1, 2, 25);
        alarm[kRandomCannons] = 90;
        break;
    }
    default: break;
    }
}

void battle_turn_8_2::at_frame(int frame) {
    switch (frame) {
    case 30: {
        bw::rt().set_game_speed(60);
        set_head_frame(9);
        heal();
        set_buttons_alpha(0);
        move_status_line(100);
        bgm = start_track("spq_4", true);
        // Undoes the state the sea phase hands over: turned view, turned soul and speed 0. The
        // buttons and status line hidden in this row come back at 2225, where the status line
        // moves by the opposite -100.
        if (camera* c = cam()) c->angle = 0;
        each_cover([](hei* h) {
            tween(h, "image_alpha", 1, 0, 240);
            h->image_yscale = 2;
            h->y -= 100;
        });
        if (battle_soul* s = Battle_Soul()) s->image_angle = 0;
        Player_SetSpd(2);
        place_soul(320, 240);
        Battle_SetBoardSize(250, 250, 65, 65);
        break;
    }
    case 300: {
        text_typer* t = bw::instance_create<text_typer>(420, 80, -50000);
        t->text = Lang_GetString("boss.ending.poem");  // nine lines in four stanzas, typed slowly in the dark
        break;
    }
    case 1140: {
        alarm[kStreamA] = alarm[kStreamB] = 1;
        // Black is full from frame 1150 to 1160, and the typer is removed at 1155 behind it. The
        // cover is then slid off to x = 1000 from 1190.
        hei* h = cover(-50000, 1, 0);
        tween(h, "image_alpha", 0, 1, 10);
        tween(h, "image_alpha", 1, 0, 10, 20);
        tween(h, "x", 0, 1000, 10, 50);
        break;
    }
    case 1155: bw::instance_destroy_all(bw::type_id<text_typer>()); break;
    case 1560:
        part_bones(2.2);
        alarm[kStreamA] = alarm[kStreamB] = -1;
        break;
    case 1620:
        Battle_SetBoardSize(250, 250, 100, 100, 60);
        // Mutes the cannon sounds for the storms; no later row raises them, so a developer jump
        // sets them back to 1 before its replay.
        set_gain("snd_blaster_beam", 0);
        set_gain("snd_blaster_intro", 0);
        alarm[kSideCannons] = 1;
        break;
    case 1770:
        vesk_cannon(260, -100, 180, 260, 50, 0, 0, 2, 2, 25);
        vesk_cannon(380, -100, 180, 380, 50, 0, 0, 2, 2, 25);
        break;
    case 1920: vesk_cannon(320, -100, 180, 320, 50, 0, 0, 3, 3, 25); break;
    case 1980:
        for (int k = 0; k <= 9; ++k) {
            // Ten crosses, 64 pixels apart from 0 to 576, each made of two bones at right angles;
            // the sign makes neighbouring crosses move and spin in opposite directions.
            const double e = k % 2 == 0 ? 1 : -1;
            for (double angle : {90.0, 0.0}) {
                vesk_bone* b = bone(320, 64.0 * k, angle, 1.5, -10);
                b->set_speed(-3 * e);
                b->jdsudu = 3 * e;
            }
        }
        break;
    case 2130: alarm[kSideCannons] = -1; break;
    case 2220:
        // The covers hide the screen from here until 2230, while row 2225 replaces the board,
        // camera and soul. on_draw and on_draw_gui stop at this same frame.
        each_cover([](hei* h) { h->image_alpha = 1; });
        bw::instance_create<walar>(0, 0, 0);
        Battle_BoneWallDownAct(30, 40);
        break;
    case 2225:
        board_at_once(100, 65, 320);
        camera_at(0, 0);
        // The board set above reaches down to 385, so the clamp allows y up to 378 and this
        // position is not altered by it.
        place_soul(320, 377);
        play("snd_dong");
        play("snd_dong");
        set_buttons_alpha(1);
        move_status_line(-100);
        Camera_Shake(3, 3, 4, 4);
        set_leg_x(170);
        heal();
        break;
    case 2230:
        each_cover([](hei* h) { h->image_alpha = -1; });
        alarm[kLastDodge] = 1;
        break;
    case 2700:
        alarm[kLastDodge] = -1;
        // Length 3 selects the side bars of kLastDodge; its timer is stopped first, so no further
        // ones appear in the middle.
        part_bones(3);
        if (battle_board* b = Battle_Board()) tween(b, "y", 320, 240, 60);
        Battle_SetBoardSize(100, 100, 100, 100, 30);
        Battle_BoneWallDownBack();
        jd = 0;
        alarm[kRing] = 1;
        break;
    case 3100: alarm[kRing] = -1; break;
    case 3180: {
        // Black from 3190 to 3200, with the changes at 3193 and 3197 made behind it. Row 3197
        // destroys the covers, this one included, so the picture returns at once and the second
        // tween has nothing left to fade.
        hei* h = cover(-50000, 1, 0);
        tween(h, "image_alpha", 0, 1, 10);
        tween(h, "image_alpha", 1, 0, 10, 20);
        break;
    }
    case 3193: set_leg_x(320); break;
    case 3197:
        board_at_once(65, 65, 320);
        camera_at(0, 0);
        place_soul(320, 320);
        set_head_frame(8);
        bw::instance_destroy_all(bw::type_id<walar>());
        bw::instance_destroy_all(bw::type_id<hei>());
        alarm[kRandomCannons] = 10;
        dravik = 100;
        dravikLV = 0;
        break;
    case 4050: alarm[kRandomCannons] = -1; break;
    case 4140: set_head_frame(12); break;
    case 4270: set_head_frame(13); break;
    case 4400: set_head_frame(2); break;
    // Fully black at frame 5140, before the sounds from 5300 on, the record at 5420 and the
    // restart at 5600.
    case 4600: tween(cover(-50000, 0, 0), "image_alpha", 0, 1, 540); break;
    case 5300: play("snd_slice"); play("snd_slice"); break;
    case 5360: play("snd_damage"); play("snd_damage"); break;
    case 5420:
        play("snd_vaporize");
        play("snd_vaporize");
        // A replay passes through this row when the jump target lies beyond it, and must not
        // record a clear that was not played.
        if (!replaying) Turn8_RecordCleared(nd);
        break;
    case 5600:
        if (!replaying) bw::rt().game_restart();
        break;
    default: break;
    }
}

void battle_turn_8_2::on_draw() {
    if (time >= 2220) return;
    bw::gfx::Canvas& cv = bw::rt().canvas();
    cv.set_colour(0xFFFFFF);
    cv.set_alpha(1);
    for (RisingLine& l : lines) {
        cv.draw_line(l.x, l.y, l.x, l.y + l.length);
        // The lines move while being drawn, not in on_step, so they keep rising when the counter
        // waits.
        l.y -= l.speed;
        // A line is at most 31 long, so above -30 it is practically off the screen. Its slot is
        // refilled in place, which keeps the count fixed.
        if (l.y < -30) l = rising_line(40, 24, 4);
    }
    if (const bw::gfx::Sprite* s = kSprTexiao.sprite())
        for (int k = 0; k < 2; ++k) cv.draw_sprite(*s, 0, 320, 400, 1, 2, 0, 0xFFFFFF, 1);
}

void battle_turn_8_2::on_draw_gui() {
    if (time >= 2220) return;
    const bw::gfx::Sprite* s = kSprTexiao.sprite();
    if (!s) return;
    const camera* c = cam();
    // The interface layer does not move with the camera, so its drawn position is applied by hand;
    // without a camera the sprite stays centred.
    const double cx = c ? c->drawn_x() : 0, cy = c ? c->drawn_y() : 0;
    // Fades in over the first 90 counted frames: 0.5 at frame 45, then held at 1.
    const double a = std::fmin(time / 90.0, 1.0);
    bw::gfx::Canvas& cv = bw::rt().canvas();
    for (int k = 0; k < 2; ++k) cv.draw_sprite(*s, 0, 320 - cx, 480 + cy * 0.5, 1, 1.5, 0, 0xFFFFFF, a);
}

battle_turn_8_2* Turn8_LastPhaseStart(bool sea_track) {
    bw::instance_destroy_all(bw::type_id<battle_turn_8>());
    board_now(80, 80, 320, 320, 240, 1);
    if (battle_soul* s = Battle_Soul()) {
        s->y = 240;
        s->image_angle = -90;
    }
    Player_SetSpd(0);
    if (camera* c = cam()) c->angle = 90;
    set_leg_x(1000);
    set_gauge_depth(-700);
    set_buttons_alpha(0);
    for (auto [depth, frame, alpha] : {std::tuple{-50000.0, 0.0, 0.0}, std::tuple{-500.0, 0.0, 0.0},
                                      std::tuple{-5000.0, 2.0, 0.1}, std::tuple{-50000.0, 0.0, 0.0},
                                      std::tuple{-50000.0, 0.0, 0.0}, std::tuple{-50000.0, 0.0, 1.0}})
        cover(depth, frame, alpha)->image_yscale = 2;
    set_gain("spq", 0);
    if (sea_track) {
        bw::audio::Mixer& m = bw::rt().mixer();
        if (const int id = m.sound_id("spq_3"); id >= 0) {
            m.set_gain(id, 1);
            // Frame 5580 less the sea track's start at 30, at 60 frames a second, is 92.5 seconds
            // into the track.
            if (const int voice = m.play(id, 10, false); voice >= 0) m.set_position(voice, (5580 - 30) / 60.0);
        }
    }
    dravik = 100;
    dravikLV = 0;
    Battle_SetState(BATTLE_STATE_TURN);
    Battle_SetTurnTime(-1);
    return bw::instance_create<battle_turn_8_2>(0, 0, -500);
}

namespace {

// Everything a turn or an earlier phase may have thrown onto the field (the bone walls stay).
void clear_field() {
    // Bullets are collected before being destroyed so the walk is not disturbed. Bone walls are
    // bullets too and must be left out, because later rows make them strike.
    std::vector<battle_bullet*> bullets;
    bw::with_each<battle_bullet>([&](battle_bullet* b) {
        if (!dynamic_cast<battle_bonewall*>(b)) bullets.push_back(b);
    });
    for (battle_bullet* b : bullets) bw::instance_destroy(b);
    for (int t : {bw::type_id<vesk_bone>(), bw::type_id<battle_board_fk>(),
                  bw::type_id<battle_tm>(), bw::type_id<battle_shou>(), bw::type_id<battle_xh>(),
                  bw::type_id<battle_xy>(), bw::type_id<battle_xy2>(), bw::type_id<battle_qt>(),
                  bw::type_id<vesk_cannon1>(), bw::type_id<battle_plate_purple>()})
        bw::instance_destroy_all(t);
}

}  // namespace

// Developer shortcut into the last phase at its counted frame `at`, leaving the fight as the real
// fight stands there: the turn it jumps from goes with its objects and every track (the fight's
// theme too); the sea phase's hand-over is set up; then the phase's own rows up to `at` run,
// each after a step of the tweens, so its board, covers, soul, camera, mirroring, timers
// and track are where the fight has them. What those rows threw is gone again, unheard.
double Vesk_DebugFinalPhase(double at) {
    // Returns before touching anything, so a call outside a battle has no effect.
    if (!Battle_Instance()) return 0;
    bw::audio::Mixer& m = bw::rt().mixer();
    for (int id = 0; id < m.sound_count(); ++id)
        if (const bw::audio::Sound* s = m.sound(id); s && s->music) m.stop(id);
    for (int type : {bw::type_id<battle_turn_8>(), bw::type_id<battle_turn_8_1>(), bw::type_id<battle_turn_8_2>()})
        bw::rt().each(type, [&m](bw::Instance* i) {
            bw::value track;
            // Reads the field by name because the three phase classes share no common type that
            // declares bgm; -1 means no track was started.
            if (i->get_field("bgm", track) && track.num() >= 0) m.stop(int(track.num()));
        });
    for (int t : {bw::type_id<battle_turn>(), bw::type_id<battle_turn_8_1>(), bw::type_id<battle_turn_8_2>(),
                  bw::type_id<battle_dialog_enemy>(), bw::type_id<hei>(), bw::type_id<walar>(),
                  bw::type_id<battle_board_yuan>(), bw::type_id<battle_bonewall_up>(),
                  bw::type_id<battle_bonewall_down>(), bw::type_id<battle_bonewall_left>(),
                  bw::type_id<battle_bonewall_right>()})
        bw::instance_destroy_all(t);
    clear_field();
    Turn8_CreateBoneWalls();
    Battle_SetSoul(bw::type_id<battle_soul_red>());
    if (camera* c = cam()) {
        c->x = c->y = 0;
        c->scale_x = c->scale_y = 1;
    }
    set_gain("snd_blaster_beam", 1);
    set_gain("snd_blaster_intro", 1);
    battle_turn_8_2* t = Turn8_LastPhaseStart(false);
    // Remembers the voices already playing, so that after the replay only the sounds its rows
    // started are stopped.
    const std::vector<int> before = m.handles();
    t->replaying = true;
    // Calls at_frame directly instead of on_step, so the frame_counts test cannot hold the replay
    // back. The order matters: tweens, then timers, then the row, so a timer set to 1 by row k
    // first fires in pass k + 1. With at below 1 no row runs.
    for (int k = 1; k <= int(at) && t->alive(); ++k) {
        Anim_Step();
        // What stands through the phase runs its frame as well: the tween objects (the board's
        // resizes), the bone walls' strikes, and the phase's own timers (their phase matters,
        // what they throw does not).
        std::vector<bw::Instance*> standing;
        bw::with_each<kern_anim>([&](kern_anim* a) { standing.push_back(a); });
        bw::with_each<battle_bullet>([&](battle_bullet* b) {
            if (dynamic_cast<battle_bonewall*>(b)) standing.push_back(b);
        });
        for (bw::Instance* i : standing) bw::Runtime::run_timers(i);
        bw::Runtime::run_timers(t);
        // The list was taken before the timers ran, and an object may have been destroyed since,
        // hence the alive test.
        for (bw::Instance* i : standing)
            if (i->alive()) i->on_step();
        t->time = k;
        t->at_frame(k);
    }
    t->replaying = false;
    // The loop leaves time at a whole frame; this restores the exact value asked for, fraction
    // included.
    t->time = at;
    clear_field();
    for (int h : m.handles()) {
        const bw::audio::Sound* s = m.sound(m.sound_of(h));
        if (std::find(before.begin(), before.end(), h) == before.end() && s && !s->music) m.stop(h);
    }
    // The track exists only once row 30 has run. It is moved to where play would have brought it:
    // for at = 1830 that is (1830 - 30) / 60 = 30 seconds.
    if (at >= kMusicT0 && t->bgm >= 0) {
        if (const int id = m.sound_id("spq_4"); id >= 0) m.set_gain(id, 1);
        m.set_gain(int(t->bgm), 1);
        m.set_position(int(t->bgm), (at - kMusicT0) / 60.0);
    }
    return 1;
}
BW_SCRIPT(Vesk_DebugFinalPhase);
