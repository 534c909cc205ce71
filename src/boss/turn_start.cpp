/*
 * Plays the opening as a timeline: at_frame holds one-off rows in a switch and a few frame ranges
 * that steer bones continuously. Bones are tagged through id2 when created, and later rows and the
 * steering helpers find them again by that tag. on_step replaces the base version: a speech bubble
 * stops the counter, but at_frame still runs with the same number. A row that opens a bubble
 * therefore has to move time past itself. The last row sets ok to 1; the next counted frame ends
 * the turn and starts the music.
 */
#include "boss/turn_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "boss/effects.h"
#include "boss/vesk_body.h"
#include "core/player.h"
#include "presentation/anim.h"
#include "runtime/angles.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/random.h"

BW_REGISTER(battle_turn_start, battle_turn) { vesk_turn_fields(f); }

using namespace turnkit;

namespace {

// This is 3.14 / 180, so 90 degrees gives 1.57.
constexpr double kDegToRad = 0.017444444444444446;
// kCentre serves as both x and y of the circle's centre.
constexpr double kCentre = 320, kRadius = 65;

// The steering code runs on every frame of its range; this test keeps it from starting a tween
// again while one is still running on that field.
bool tweening(bw::Instance* i, const char* field) { return Anim_IsExists(i->id, field) != 0; }

// The opening's panel: turned 45 degrees, unfolding over a second.
void opening_panel(double x, double y) { tween_change(panel(x, y, 15, 0, 45), "image_yscale", 0, 10, 60); }

// Covers a fixed share of the remaining distance per call, so it slows down and never quite
// arrives: from x 230 to 280 with 0.1 the steps are 5, then 4.5. Callers must compare rounded
// values, not exact ones.
void approach(vesk_bone& b, double tx, double ty, double kx, double ky, double angle) {
    b.x += (tx - b.x) * kx;
    b.y += (ty - b.y) * ky;
    b.image_angle += (angle - b.image_angle) * 0.1;
}

// Frame 1: a soul outside the circle is put on its edge.
void pull_soul_into_circle() {
    battle_soul* s = Battle_Soul();
    if (!s) return;
    const double d = bw::point_direction(s->x, s->y, kCentre, kCentre);
    // The clamp to 0 leaves a soul inside the circle where it is. At (320, 420) the distance is
    // 100, so the soul moves 35 towards the centre and lands at y 385, on the edge.
    const double a = std::max(0.0, std::hypot(kCentre - s->x, kCentre - s->y) - kRadius);
    s->x += std::round(std::cos(d * kDegToRad) * a);
    // The sine is negated because y grows downwards on screen while the angle counts upwards.
    s->y += std::round(-std::sin(d * kDegToRad) * a);
}

// Frames 211..399: the four single bones glide in, straighten and sweep.
void sweeping_bones() {
    struct Sweep { double group, tx, ty, kx, speed; };
    static constexpr std::array<Sweep, 4> kSweeps{{{-1, 280, 260, 0.10, 5},
                                                  {-2, 360, 260, 0.10, -5},
                                                  {-3, 250, 370, 0.10, 3},
                                                  {-4, 390, 370, 0.10, -3}}};
    each_bone([](vesk_bone& b) {
        for (const Sweep& s : kSweeps) {
            if (b.id2 != s.group) continue;
            // A bone glides while it has neither speed nor a speed tween. Once its angle rounds to
            // 0 the tween starts and the glide stops for that bone; from 50 degrees off, this
            // takes 44 calls.
            if (b.speed() == 0 && !tweening(&b, "speed")) {
                approach(b, s.tx, s.ty, s.kx, 0.06, 0);
                if (std::round(b.image_angle) == 0) tween_change(&b, "speed", 0, s.speed, 50);
            }
            // Group -4 turns round: going left at -3 and past x 300, it is tweened by +6 to +3.
            // Its speed passes through 0 on the way, and the tween test above keeps the glide from
            // taking hold again at that moment.
            if (s.group == -4 && b.speed() == -3 && b.x < 300 && !tweening(&b, "speed")) tween_change(&b, "speed", -3, 6, 50);
        }
    });
}

// Frames 311..409: the bone of group -5 swings upright and drops.
void dropping_bone() {
    each_bone([](vesk_bone& b) {
        // Gliding stops as soon as the fall begins. From angle 0 the bone needs 50 calls before
        // its angle rounds to 90, and the vspeed test below prevents a second fall tween.
        if (b.id2 != -5 || b.speed() != 0 || tweening(&b, "vspeed")) return;
        approach(b, 280, 280, 0.06, 0.06, 90);
        if (std::round(b.image_angle) == 90 && b.vspeed() == 0) tween_change(&b, "vspeed", 0, 5, 50);
    });
}

// Frames 460 and 520: a masked panel and a diagonal row of bones that strikes and backs off.
void diagonal_row(double group, int count, double a0, double from, double to, double back) {
    for (int k = 0; k < count; ++k) {
        // Adding a to x and subtracting it from y spreads the row along a diagonal. With a0 -32
        // and five bones, a runs from -32 to 32; the first bone starts at (368, 432), strikes to
        // (303, 367) and backs off to (323, 387).
        const double a = a0 + 16 * k;
        vesk_bone* b = bone(from + a, from - a, 45, 1, -500, 0, group);
        b->set_direction(45);
        tween_change(b, "image_yscale", 1, 1, 30, 0, ANIM_EASE_IN_OUT);
        tween_change(b, "x", from + a, to - from, 30);
        tween_change(b, "y", from - a, to - from, 30);
        // The delay equals the length of the strike, and the start value is the strike's end, so
        // the two tweens join without a jump.
        tween_change(b, "x", to + a, back, 30, 30);
        tween_change(b, "y", to - a, back, 30, 30);
    }
}

}  // namespace

void battle_turn_start::prepare() { Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0); }

void battle_turn_start::start() {
    Battle_SetBoardSize(65.0, 65.0, 65.0, 65.0);
    speech(Lang_GetString("boss.opening.speech"));
}

void battle_turn_start::finish() { Battle_SetMenuDialog(Lang_GetString("boss.opening.menu")); }

void battle_turn_start::on_step() {
    if (!bw::instance_exists(bw::type_id<battle_dialog_enemy>())) {
        time += 1;
        if (ok == 1) {
            Battle_EndTurn();
            bw::audio::Mixer& m = bw::rt().mixer();
            // A negative number means the sound was not found or no voice was started; the turn
            // then ends without music.
            if (const int music = m.sound_id("spq"); music >= 0) {
                const int voice = m.play(music, 0, true);
                if (voice >= 0) m.set_gain(voice, 1, 0);
            }
            if (vesk_head* h = bw::instance_first<vesk_head>()) h->alarm[0] = 1;
            if (!alive()) return;
            // Without this, the block above would call Battle_EndTurn again on each counted frame
            // until the object is gone.
            ok = 2;  // ended: the object only waits for the turn-end hook now
        }
    }
    at_frame(int(time));
}

void battle_turn_start::at_frame(int frame) {
    const double t = frame;
    // The ranges are handled before the switch, so bones created by row 30 are first turned on
    // frame 31. The step of 0.05 is in radians, about 126 frames for a full circle.
    if (t >= 30 && t <= 209) {
        each_bone([](vesk_bone& b) {
            b.jd += 0.05;
            b.image_angle = bw::point_direction(b.x, b.y, kCentre, kCentre) + 90;
        });
    }
    // This range and the next begin one frame after the rows that create their bones, 210 and 310.
    if (t >= 211 && t <= 399) sweeping_bones();
    if (t >= 311 && t <= 409) dropping_bone();

    switch (frame) {
    case 1: {
        battle_board_yuan* round = bw::instance_create<battle_board_yuan>(kCentre, kCentre);
        round->xfw = round->yfw = kRadius;
        round->xx = round->yy = kCentre;
        play("snd_noise");
        hei::cover_view(-500000, 20);
        pull_soul_into_circle();
        break;
    }
    case 20:
        play("snd_noise");
        speech(Lang_GetString("boss.opening.threat"));
        // at_frame is called again with an unchanged counter while the bubble is up. Left at 20,
        // it would open another bubble each frame; 21 has no row. Row 1000 does the same with
        // 1001.
        time = 21;
        break;
    case 30:
        for (int k = 0; k < 24; ++k) {
            // The 24 bones stand 15 degrees apart and k % 6 deals them into six groups of four, so
            // the bones of one group are a quarter turn from each other.
            vesk_bone* b = bone(kCentre, kCentre, 15 * k, 2.5, -500, 0, k % 6);
            b->mode = VESK_BONE_MODE_ORBIT;
            b->xx = b->yy = kCentre;
            b->xfw = b->yfw = 200;
            // The start angle is 15 degrees in radians per bone, and the position is worked out at
            // once so that the bone begins on the ring and not at the centre. Bone 6 has 1.57 and
            // starts at about (520, 320).
            b->jd = 0.26166666666666666 * k;
            b->x = std::sin(b->jd) * b->xfw + b->xx;
            b->y = std::cos(b->jd) * b->yfw + b->yy;
            const double group = b->id2;
            // Group 0 closes to 70 straight away, the others to 95, five frames later per group.
            // Group 3 starts at frame 45, changes by -105 and is in place at frame 85.
            const double closed = group == 0 ? 70 : 95, delay = group == 0 ? 0 : 5 * group;
            tween_change(b, "xfw", 200, closed - 200, 40, delay);
            tween_change(b, "yfw", 200, closed - 200, 40, delay);
        }
        break;
    case 50:
        play("snd_bonewall");
        break;
    case 90:
        each_bone([](vesk_bone& b) {
            if (b.id2 != 0) return;
            // Group 0 finished closing at frame 70, so the value read here is 70 and the ring
            // opens back to 200.
            tween_by(&b, "xfw", 130, 90, 0, ANIM_EASE_IN_OUT);
            tween_by(&b, "yfw", 130, 90, 0, ANIM_EASE_IN_OUT);
        });
        break;
    case 100:
        each_bone([](vesk_bone& b) {
            if (b.id2 < 1 || b.id2 > 5) return;
            // The delay grows by 10 per group, and the second tween begins just as the first ends:
            // for group 2 they run over frames 120 to 153 and 153 to 183.
            tween_change(&b, "fwsudu", 0, 2.5, 33, 10 * b.id2, ANIM_EASE_IN_OUT);
            tween_change(&b, "fwsudu", 0, -5, 30, 33 + 10 * b.id2, ANIM_EASE_IN_OUT);
        });
        break;
    case 210:
        each_bone([](vesk_bone& b) {
            if (b.x > 640 || b.x < 0) bw::instance_destroy(&b);
        });
        // The tags -1 to -4 match the rows of kSweeps, which steer these bones from the next frame
        // on.
        bone(230, 480, -50, 3, -500, 0, -1);
        bone(410, 480, 50, 3, -500, 0, -2);
        bone(200, 480, -50, 3, -500, 0, -3);
        bone(440, 480, 50, 3, -500, 0, -4);
        break;
    case 310: {
        vesk_bone* b = bone(450, 320, 0, 1, -500, 0, -5);
        tween_change(b, "image_yscale", 1, 1, 50);
        break;
    }
    case 350: {
        vesk_bone* b = bone(360, 420, 90, 1, -500, 0, 0);
        tween_change(b, "image_yscale", 1, 1, 50);
        tween_change(b, "vspeed", 0, -5, 50);
        break;
    }
    case 370: {
        vesk_bone* b = bone(380, 380, -45, 1, -500, 0, 0);
        b->set_direction(135);
        // Both pairs of tweens are chained by their delays: the scale goes from 1 to 3 and then to
        // 2, while the speed rises to 3 and then falls to -3, which brings the bone back along its
        // path.
        tween_change(b, "image_yscale", 1, 2, 60, 0, ANIM_EASE_IN_OUT);
        tween_change(b, "image_yscale", 3, -1, 40, 60, ANIM_EASE_IN_OUT);
        tween_change(b, "speed", 0, 3, 40);
        tween_change(b, "speed", 3, -6, 40, 40);
        break;
    }
    case 420: {
        struct Pair { double direction, x0, y0; };
        for (const Pair& p : {Pair{45, 348, 400}, Pair{-135, 292, 240}}) {
            vesk_bone* b = bone(p.x0, p.y0, 45, 1, -500, 0, 0);
            b->set_direction(p.direction);
            tween_change(b, "image_yscale", 1, 1, 30, 0, ANIM_EASE_IN_OUT);
            // The step is at right angles to the bone's direction: the first one shifts from (348,
            // 400) to (303, 355), and after those 30 frames it speeds up along 45 degrees.
            const double step = p.direction == 45 ? -45 : 45;
            tween_change(b, "x", p.x0, step, 30);
            tween_change(b, "y", p.y0, step, 30);
            tween_change(b, "speed", 0, 5, 40, 30);
        }
        break;
    }
    case 460:
        opening_panel(380, 380);
        diagonal_row(10, 5, -32, 400, 335, 20);
        play("snd_bonewall");
        break;
    case 520:
        opening_panel(260, 260);
        diagonal_row(-10, 6, -40, 240, 305, -20);
        play("snd_bonewall");
        break;
    // The walls take turns 60 frames apart: each is called back on the row that sends out the next
    // one, and row 790 calls back the last.
    case 550:
        Battle_BoneWallLeftAct(40, 80);
        break;
    case 610:
        Battle_BoneWallLeftBack();
        Battle_BoneWallRightAct(40, 80);
        break;
    case 670:
        Battle_BoneWallRightBack();
        Battle_BoneWallDownAct(40, 80);
        break;
    case 730:
        Battle_BoneWallDownBack();
        Battle_BoneWallUpAct(40, 80);
        break;
    case 790:
        Battle_BoneWallUpBack();
        break;
    case 830:
        play("snd_bonewall");
        each_bone([](vesk_bone& b) { tween_by(&b, "image_yscale", 0.9, 20, 0, ANIM_EASE_IN_OUT); });
        bw::with_each<battle_board_yuan>([](battle_board_yuan* r) { tween_change(r, "bx", 0, 1, 20, 0, ANIM_EASE_IN_OUT); });
        break;
    case 860: {
        play("snd_ding");
        play("snd_ding");
        // Static, so the lambda can use it without a capture. The draw is made separately for each
        // bone, so blue and orange mix within a row.
        static constexpr std::array<double, 2> kRules{VESK_BONE_BLUE, VESK_BONE_ORANGE};
        each_bone([](vesk_bone& b) {
            b.mode2 = bw::rng().choose<double>(kRules);
            if (b.id2 == 10) b.set_direction(45);
            if (b.id2 == -10) b.set_direction(-145);
            tween_by(&b, "speed", 2, 40);
        });
        break;
    }
    case 1000:
        speech(Lang_GetString("boss.opening.welcome"));
        time = 1001;
        break;
    case 1020:
        if (vesk_head* h = bw::instance_first<vesk_head>()) h->image_index = 3;
        bw::with_each<battle_board_fk>([](battle_board_fk* p) {
            const double v = p->x < 320 ? -5 : 5;
            // The panel at 260 leaves up and to the left, the one at 380 down and to the right, as
            // both speeds get the same sign.
            tween_change(p, "vspeed", 0, v, 50);
            tween_change(p, "hspeed", 0, v, 50);
        });
        bw::instance_destroy_all(bw::type_id<battle_board_yuan>());
        ok = 1;
        break;
    default:
        break;
    }
}
