/*
 * Plays an attack built round a floor of thirteen bones that stays for the whole turn and is
 * reshaped by later steps. The tag id2 ties the parts together: -6 to 6 are floor slots, and other
 * values mark launched bones, side bones and the orbiting pair. Frame 30 builds the floor and the
 * moving plate and arms alarm 0, which sends side bones and calls launch until frame 450 stops it.
 * Later steps send waves through the floor and lift the plate with them. Those steps read current
 * lengths and heights when they start, so earlier tweens must have ended by then.
 */
#include "boss/turn_2.h"

#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_soul.h"
#include "boss/plate_purple.h"
#include "presentation/lang.h"

using namespace turnkit;

BW_REGISTER(battle_turn_2, battle_turn) { vesk_turn_fields(f); }

namespace {

constexpr double kFloorY = 405;
// Full length of a floor bone, reached by growing 1.3 from 1. launch compares against it to tell a
// finished bone from a growing one, so the growth tweens must end on this value.
constexpr double kFloorLength = 2.3;
// These tags lie outside -6 to 6, which keeps such bones out of floor_bones.
constexpr double kLaunched = -20, kSideBones = -10, kOrbit = 20;

bool is_floor(const vesk_bone* b) { return b->id2 >= -6 && b->id2 <= 6; }

std::vector<vesk_bone*> floor_bones() {
    std::vector<vesk_bone*> out;
    for (vesk_bone* b : bones())
        if (is_floor(b)) out.push_back(b);
    return out;
}

battle_plate_purple* plate() { return bw::instance_first<battle_plate_purple>(); }

// A bone that leans in from a side of the board, straightens and then runs across it.
void side_bone(double x0, double x1, double angle, double length, double length_frames, double speed) {
    // The moves are timed to join up. With (200, 260, 30, 2, 30, 3) the bone reaches (260, 355)
    // after 30 frames, then gathers speed to 3 while the last of its tilt goes, and is upright at
    // frame 60.
    vesk_bone* b = bone(x0, 400, angle, 1, -500, 0, kSideBones);
    tween_change(b, "image_yscale", 1, length - 1, length_frames, 0, ANIM_EASE_IN_OUT);
    tween_change(b, "x", x0, x1 - x0, 30);
    tween_change(b, "y", 400, -45, 30);
    tween_change(b, "speed", 0, speed, 30, 30);
    tween_change(b, "image_angle", angle, -angle, 60, 0, ANIM_EASE_IN_OUT);
}

}  // namespace

void battle_turn_2::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 53);
    Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
}

void battle_turn_2::start() {
    Battle_SetBoardSize(65, 65, 80, 80);
    speech(Lang_GetList("boss.turn2.speech"));
}

// Returns true after launching one bone, and false when the slot is empty or its bone is not at
// full length. The slot number passes to the replacement, so the floor keeps its thirteen slots.
bool battle_turn_2::launch(double a) {
    for (vesk_bone* b : bones_in(a)) {
        // Only a bone that has finished rising.
        if (std::fabs(b->image_yscale - kFloorLength) > 1e-9) continue;
        // The new tag takes the bone out of the floor waves and puts it under the checks for
        // launched bones in at_frame.
        b->id2 = kLaunched;
        tween_by(b, "vspeed", -2, 60, 30);
        tween_change(b, "image_yscale", kFloorLength, 0.9 - kFloorLength, 30);
        vesk_bone* n = bone(b->x, kFloorY, 0, 1, -500, 0, a);
        // The replacement waits 100 frames and grows for 30, so its slot cannot launch again for
        // 130 frames.
        tween_change(n, "image_yscale", 1, kFloorLength - 1, 30, 100, ANIM_EASE_IN_OUT);
        return true;
    }
    return false;
}

// Every 40 frames: a bone from each side, and while the counter is below 400 a floor bone flies up.
void battle_turn_2::on_alarm(int timer) {
    if (timer != 0) return;
    side_bone(200, 260, 30, 2, 30, 3);
    side_bone(440, 380, -30, 2, 30, -3);
    // The limit leaves time to regrow: a slot launched at 399 is full again by 529, before frame
    // 540 reads the floor lengths. If the random slot is still growing, nothing flies this time.
    if (time < 400) launch(irandom_range(-6, 6));
    alarm[0] = 40;
}

void battle_turn_2::at_frame(int frame) {
    switch (frame) {
    case 30: {
        destroy_panels();
        // The slots run from x 248 to 392. Odd ones rise at once and even ones 30 frames later, so
        // the floor is complete at frame 90, when the alarm is due. A negative odd a gives -1,
        // which still counts as odd.
        for (int a = -6; a <= 6; ++a) {
            vesk_bone* b = bone(320 + 12 * a, kFloorY, 0, 1, -500, 0, a);
            tween_change(b, "image_yscale", 1, kFloorLength - 1, 30, a % 2 == 0 ? 30 : 0, ANIM_EASE_IN_OUT);
        }
        battle_plate_purple* p = bw::instance_create<battle_plate_purple>(320, 400, -500);
        p->image_xscale = 0.5;
        tween_change(p, "y", 400, -50, 50, 10, ANIM_EASE_IN_OUT);
        // The plate goes 320, 362, 320, 278, 320. Each start value repeats the previous end, so
        // changing one distance means changing the next start as well.
        tween_change(p, "x", 320, 42, 50, 60, ANIM_EASE_IN_OUT);
        tween_change(p, "x", 362, -42, 50, 180, ANIM_EASE_IN_OUT);
        tween_change(p, "x", 320, -42, 50, 300, ANIM_EASE_IN_OUT);
        tween_change(p, "x", 278, 42, 50, 420, ANIM_EASE_IN_OUT);
        alarm[0] = 60;
        break;
    }
    case 450: alarm[0] = -1; break;
    case 540: {
        for (auto [mode2, phase] : {std::pair{0.0, 0.0}, {1.0, 3.14}}) {
            // The phases 0 and 3.14 put the two bones on opposite sides, at about (420, 320) and
            // (420, 280). The radius and centre match the orbit fields set below.
            vesk_bone* b = bone(420 + std::sin(phase) * 20, 300 + std::cos(phase) * 20, 0, 1, -500, 0, kOrbit);
            b->mode = VESK_BONE_MODE_ORBIT;
            b->mode2 = mode2;
            b->jd = phase;
            b->xzsd = 0.1;
            b->xfw = b->yfw = 20;
            b->xx = 420;
            b->yy = 300;
        }
        for (vesk_bone* b : floor_bones()) {
            // The wave runs from left to right: slot -6 starts at once, slot 0 after 30 frames,
            // slot 6 after 60. Each bone rises, holds for 10 frames and sinks back.
            const double d = (b->id2 + 6) * 5;
            tween_change(b, "image_yscale", b->image_yscale, 1.5, 30, d);
            tween_change(b, "image_yscale", b->image_yscale + 1.5, -1.5, 30, d + 40);
        }
        battle_plate_purple* p = plate();
        // The plate stands at x 320 by now and moves with slot 0: up from 30 to 60, down from 70
        // to 100.
        tween_change(p, "y", field(p, "y"), -30, 30, 30);
        tween_change(p, "y", field(p, "y") - 30, 30, 30, 70);
        break;
    }
    case 670: {
        for (vesk_bone* b : floor_bones()) {
            // The same wave from right to left, with slot 6 first. The earlier one ended by frame
            // 610, so the lengths read here are settled.
            const double d = std::fabs(b->id2 - 6) * 5;
            tween_change(b, "image_yscale", b->image_yscale, 2, 30, d);
            tween_change(b, "image_yscale", b->image_yscale + 2, -2, 30, d + 40);
        }
        battle_plate_purple* p = plate();
        tween_change(p, "y", field(p, "y"), -40, 30, 30);
        tween_change(p, "y", field(p, "y") - 40, 40, 30, 70);
        cannon(640, -50, 0, 440, 270, -90, 0, 1, 2);
        break;
    }
    case 700: cannon(0, -50, 0, 310, 220, 0, 0, 1, 2); break;
    case 730: cannon(640, -50, 0, 330, 220, 0, 0, 1, 2); break;
    case 760: cannon(320, -50, 0, 320, 200, 0, 0, 2, 2); break;
    case 850: side_bone(440, 380, -30, 4, 60, -2); break;
    case 930: {
        bottom_bone(240, 60, 4);
        texiao_pm* slide = bw::instance_create<texiao_pm>(0, 0, -1000);
        // The slide takes 60 frames and arrives at 990, together with the thud and the shake.
        tween_change(slide, "xx", 0, 320, 60, 0, ANIM_EASE_IN, ANIM_TWEEN_CUBIC);
        break;
    }
    case 960:
        top_bone(400, 50, -4);
        top_bone(412, 45, -4);
        break;
    case 990: {
        play("snd_dong");
        shake();
        // From the middle outward the floor rises, then sinks below its old length.
        for (vesk_bone* b : floor_bones()) {
            const double d = std::fabs(b->id2) * 5;
            tween_change(b, "image_yscale", b->image_yscale, 2, 30, d, ANIM_EASE_IN_OUT);
            // A full bone ends at 2.3 + 2 - 3.5 = 0.8. The outermost ones finish at 1080, before
            // the closing step at 1100.
            tween_change(b, "image_yscale", b->image_yscale + 2, -3.5, 30, d + 30, ANIM_EASE_IN_OUT);
        }
        battle_plate_purple* p = plate();
        tween_by(p, "y", 70, 30);
        break;
    }
    case 1100: {
        play("snd_noise");
        hei::cover_view(-500000, 20);
        wave(-2);
        bw::instance_destroy_all(bw::type_id<texiao_pm>());
        ok = 1;
        break;
    }
    default: break;
    }

    if (frame >= 91 && frame <= 449) {
        const battle_soul* soul = Battle_Soul();
        for (vesk_bone* b : bones()) {
            if (b->x < 0 || b->x > 640 || b->y < 0) {
                bw::instance_destroy(b);
                continue;
            }
            if (b->id2 != kLaunched) continue;
            // A launched bone that is still low and within 5 pixels of the soul is pushed down by
            // 0.2 a frame, so it can fall back and be removed below 450.
            if (soul && b->y > 370 && std::fabs(b->x - soul->x) <= 5) b->set_vspeed(b->vspeed() + 0.2);
            if (b->y > 450) bw::instance_destroy(b);
        }
    }
    // The bones are kept in line with the radius while the centre drifts left, from 420 to 141
    // over these 279 frames.
    if (frame >= 541 && frame <= 819) {
        for (vesk_bone* b : bones_in(kOrbit)) {
            b->image_angle = point_direction(b->x, b->y, b->xx, b->yy) - 90;
            b->xx -= 1;
        }
    }
    // The turning stops and the pair runs back to the right. The blue bone gains half a pixel a
    // frame on the other, so they draw apart.
    if (frame > 850) {
        for (vesk_bone* b : bones_in(kOrbit)) {
            b->xzsd = 0;
            b->xx += b->mode2 == VESK_BONE_BLUE ? 4.5 : 4;
            if (b->x < 250) b->image_angle = 0;
        }
    }
}
