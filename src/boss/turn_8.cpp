// The first object of the final turn: a farewell speech, then a pendulum swinging over a dark,
// zoomed board, until the board opens to the full width and the sea phase takes over.
#include "boss/turn_8.h"

#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "boss/effects.h"
#include "core/fight_globals.h"
#include "boss/hei.h"
#include "boss/turn_8_common.h"
#include "boss/turn_kit.h"
#include "boss/vesk_body.h"
#include "gfx/canvas.h"
#include "gfx/kept_image.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprZhong("spr_zhong");
const bw::SpriteName kSprZhong3("spr_zhong3");
}  // namespace

using namespace final_turn;
using namespace turnkit;

// The strings are the names tweens use: awa, zhong_y, zhong_a and zhong_yy are animated through
// them here, and Vesk_DebugFinalPhase reads bgm by name. Renaming one means changing those strings
// too.
BW_REGISTER(battle_turn_8, battle_turn) {
    vesk_turn_fields(f);
    f.add("awa", &battle_turn_8::awa);
    f.add("jd", &battle_turn_8::jd).add("jd2", &battle_turn_8::jd2).add("jd3", &battle_turn_8::jd3);
    f.add("jd4", &battle_turn_8::jd4).add("fw", &battle_turn_8::fw).add("qwq", &battle_turn_8::qwq);
    f.add("zhong_x", &battle_turn_8::zhong_x).add("zhong_y", &battle_turn_8::zhong_y);
    f.add("zhong_tmd", &battle_turn_8::zhong_tmd).add("zhong_jd", &battle_turn_8::zhong_jd);
    f.add("zhong_yy", &battle_turn_8::zhong_yy).add("zhong_a", &battle_turn_8::zhong_a);
    f.add("bgm", &battle_turn_8::bgm).add("b", &battle_turn_8::b).add("c", &battle_turn_8::c);
    f.add("d", &battle_turn_8::d);
}

namespace {

// Must equal the frame of the at_frame row that starts "spq_2", because music_lock measures the
// track against the counter from this point.
constexpr double kMusicT0 = 150;


// Looks the bone up by id on each use instead of keeping a pointer that would dangle once the bone
// is destroyed.
vesk_bone* rod_of(int id) { return bw::as<vesk_bone>(bw::rt().find(id)); }

void destroy_bonewalls() {
    bw::instance_destroy_all(bw::type_id<battle_bonewall_up>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_down>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_left>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_right>());
}

}  // namespace

void Turn8_CreateBoneWalls() {
    bw::instance_create<battle_bonewall_up>(0, 0);
    bw::instance_create<battle_bonewall_down>(0, 0);
    bw::instance_create<battle_bonewall_left>(0, 0);
    bw::instance_create<battle_bonewall_right>(0, 0);
}

void battle_turn_8::on_create() {
    add_trace_keys();
    set_gain("spq", 0, 3000);
    if (vesk_head* h = bw::instance_first<vesk_head>()) h->tired = 2;
}

void battle_turn_8::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0);
    Battle_SetSoul(bw::type_id<battle_soul_red>());
}

void battle_turn_8::start() {
    Battle_SetBoardSize(65, 65, 65, 65);
    auto* bubble = bw::instance_create<battle_dialog_enemy>(420, 100, 0);
    bubble->text = Lang_GetString("boss.turn8.speech");
}

void battle_turn_8::on_step() {
    // Stands before the frame_counts test so the track is held in step even on frames when the
    // counter waits.
    music_lock(bgm, time, kMusicT0);
    if (!frame_counts()) return;
    // ok is set at frame 2300, so the object goes on the next counted step, after battle_turn_8_1
    // has been created.
    if (ok == 1) {
        bw::instance_destroy(this);
        return;
    }
    time += 1;
    // The swing runs before the row of the same frame, and first at 200, 50 frames after the rod
    // is created.
    if (time >= 200) swing();
    at_frame(int(time));
}

// Amplitude and pace build up separately: fw gains 0.1 a frame and reaches about 10 degrees after
// some 100 frames, while jd2 needs about 1000 frames to reach 0.06. The rod takes 0.8 of the
// angle, so it leans about 8 degrees at most.
void battle_turn_8::swing() {
    zhong_jd = std::sin(jd) * fw;
    vesk_bone* rod = rod_of(c);
    if (time > 1610) {
        // jd3 starts at 0, so the drift begins at x = 320 without a jump and then ranges from 280
        // to 360.
        zhong_x = 40 * std::sin(jd3) + 320;
        if (rod) rod->x = zhong_x;
        jd3 += jd4;
        if (jd4 < 0.06) jd4 += 0.0006;
    }
    if (rod) rod->image_angle = zhong_jd * 0.8;
    jd += jd2;
    if (jd2 < 0.06) jd2 += 0.000059999999999999995;
    if (fw < 10) fw += 0.1;
    // The colour flips while the rod leans between 0 and 3 degrees, on the way out and on the way
    // back. The lockout keeps flips at least 30 frames apart; at full pace a pass through this
    // window takes about 6 frames, so it gives one flip.
    if (rod && qwq <= 0 && rod->image_angle > 0 && rod->image_angle < 3) {
        rod->mode2 = rod->mode2 == VESK_BONE_BLUE ? VESK_BONE_ORANGE : VESK_BONE_BLUE;
        qwq = 30;
    }
    qwq -= 1;
}

void battle_turn_8::on_alarm(int timer) {
    if (timer != 0) return;
    auto& r = bw::rng();
    // Heights fall between 190 and 290. Depth -520 is in front of the steady cover at -500, and
    // the opposite bone at -490 is behind it.
    vesk_bone* a = bone(200, 240 + r.irandom_range(-50, 50), 90, 0.6, -520, VESK_BONE_GRAY);
    a->set_speed(1);
    a->image_alpha = 1;
    vesk_bone* e = bone(440, 240 + r.irandom_range(-50, 50), 90, 0.6, -490, VESK_BONE_GRAY);
    e->set_speed(-1);
    e->image_alpha = 0.9;
    // Rearms itself, giving a pair every 40 frames from frame 600 until the row at 2060 sets the
    // timer to -1.
    alarm[0] = 40;
}

void battle_turn_8::at_frame(int frame) {
    switch (frame) {
    case 20: set_gain("spq_2", 0); break;
    case 30: {
        hei* h = cover(-50000, 0, 0);
        b = h->id;
        // Black is complete at frame 150, exactly when the next row moves the board and soul, and
        // it lifts by 210. The id kept in b lets frame 2060 darken the same cover again.
        tween(h, "image_alpha", 0, 1, 120);
        tween(h, "image_alpha", 1, 0, 60, 120);
        destroy_bonewalls();
        break;
    }
    case 150: {
        d = cover(-500, 0, 1)->id;
        bgm = start_track("spq_2", true);
        if (battle_board* bd = Battle_Board()) {
            bd->alpha_frame = 0;
            bd->y = 240;
        }
        if (battle_soul* s = Battle_Soul()) s->y = 240;
        tween(this, "awa", 3, 1.5, 30);
        tween(this, "zhong_y", 100, 140, 40);
        // The rod has length 0 until frame 1080, so it swings unseen before then. Its id2 of -1
        // marks it for shrinking at frame 2060.
        c = bone(320, 100, 0, 0, -500, VESK_BONE_BLUE, -1)->id;
        break;
    }
    case 600: alarm[0] = 1; break;
    case 1080: tween(rod_of(c), "image_yscale", 0, 6.6, 60, 0, ANIM_EASE_IN_OUT); break;
    case 1610:
        // Pendulum and rod drop by the same 40 pixels in the same time, which keeps them joined.
        tween_by(this, "zhong_y", 40, 40);
        tween_by(rod_of(c), "y", 40, 40);
        Battle_SetBoardSize(56, 56, 65, 65);
        tween(this, "zhong_a", 1.8, 1.8 - 0.27692307692307694, 25);
        // With the board centred on 240 and reaching 56 each way, these bars lie 9 pixels inside
        // its edges at 296 and 184.
        for (auto [bx, by] : {std::pair{240.0, 287.0}, std::pair{400.0, 193.0}}) {
            vesk_bone* g = bone(bx, by, 90, 0, -490, VESK_BONE_GRAY, 1);
            g->image_alpha = 0.9;
            tween(g, "image_yscale", 0, 7, 60, 0, ANIM_EASE_IN_OUT);
        }
        break;
    case 2060:
        tween(this, "zhong_yy", 1, 0, 30, 0, ANIM_EASE_IN_OUT);
        if (bw::Instance* h = bw::rt().find(b)) tween(h, "image_alpha", 0, 1, 90, 30);
        each_bone([](vesk_bone& v) {
            // The rod and the two bars shrink in place; the drifting bones instead turn according
            // to their direction and accelerate upwards.
            if (v.id2 == -1 || v.id2 == 1) {
                tween(&v, "image_yscale", v.image_yscale, 0, 40);
                return;
            }
            const bool right = v.speed() > 0;
            tween(&v, "vspeed", 0, -7, 30);
            tween_by(&v, "image_angle", right ? 90 : -90, 30);
        });
        alarm[0] = -1;
        break;
    case 2300:
        awa = 1;
        each_cover([](hei* h) { tween(h, "image_alpha", 1, 0, 180); });
        Battle_SetBoardSize(80, 80, 320, 320);
        if (battle_board* bd = Battle_Board()) {
            bd->y = 240;
            bd->alpha_frame = 1;
        }
        if (battle_soul* s = Battle_Soul()) s->y = 240;
        set_leg_x(1000);
        bw::instance_destroy_all(bw::type_id<battle_board_fk>());
        Turn8_CreateBoneWalls();
        set_gauge_depth(-700);
        bw::instance_create<battle_turn_8_1>(0, 0, -500);
        dravikLV = 0;
        dravik = 100;
        ok = 1;
        break;
    default: break;
    }
}

void battle_turn_8::on_draw() {
    if (time >= 2300) return;
    bw::gfx::Canvas& cv = bw::rt().canvas();
    const bw::gfx::Sprite* zhong = kSprZhong.sprite();
    const bw::gfx::Sprite* dial = kSprZhong3.sprite();
    // Drawn on the board surface, the pendulum and the squeezed dial show only inside the board;
    // the second dial below goes straight to the world at full height.
    if (bw::gfx::Image* surface = Battle_GetBoardSurface(); surface && cv.push_target(surface)) {
        if (zhong) cv.draw_sprite(*zhong, 0, zhong_x, zhong_y, 1, zhong_yy, zhong_jd, 0xFFFFFF, zhong_tmd);
        if (dial && time >= 150) cv.draw_sprite(*dial, 0, 320, 240, 1.8, zhong_a);
        cv.pop_target();
    }
    if (dial && time >= 150) cv.draw_sprite(*dial, 0, 320, 240, 1.8, 1.8);
}

void battle_turn_8::on_draw_gui() {
    if (awa <= 0) return;
    bw::gfx::Canvas& cv = bw::rt().canvas();
    // A copy of the finished world image, zoomed about the screen centre.
    bw::gfx::KeptImage copy(cv.target().w, cv.target().h, false);
    copy->px = cv.target().px;
    // The offset keeps the centre fixed: at awa = 3 the image is 1920 x 1440 and starts at (-640,
    // -480). The copy is needed because the source would otherwise be the image being drawn on.
    cv.draw_image(*copy, -(640 * awa - 640) / 2, -(480 * awa - 480) / 2, awa, awa);
}
