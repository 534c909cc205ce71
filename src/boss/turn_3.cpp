/*
 * Plays an attack on two columns of eleven bones that last the whole turn. Alarm 0 sends a
 * swelling wave through them group by group, with awa as the next group, while at_frame turns both
 * columns about the board's centre. A turn uses the jd in force at that moment, so jd has to be
 * set before rotate_bones; the value from frame 50 serves frame 190. Stopping the alarm at 660
 * lets the last swell settle before the closing steps change the lengths.
 */
#include "boss/turn_3.h"

#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "presentation/lang.h"

using namespace turnkit;

BW_REGISTER(battle_turn_3, battle_turn) {
    vesk_turn_fields(f);
    f.add("awa", &battle_turn_3::awa).add("jd", &battle_turn_3::jd);
}

namespace {
// The sequence's own degree-to-radian factor (it goes with the rotation's rounding).
constexpr double kRad = 0.017444444444444446;
// Serves as both x and y of the centre.
constexpr double kCentre = 320;
}  // namespace

void battle_turn_3::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0);
    Battle_SetSoul(bw::type_id<battle_soul_red>());
}

void battle_turn_3::start() {
    Battle_SetBoardSize(65, 65, 65, 65);
    speech(Lang_GetList("boss.turn3.speech"));
}

void battle_turn_3::finish() { Battle_SetMenuDialog(Lang_GetString("boss.turn3.menu")); }

void battle_turn_3::rotate_bones() {
    for (vesk_bone* b : bones()) {
        // Angle and distance are taken once, before the bone moves. The next two lines bring it to
        // the centre, and the two after that put it back out at the turned angle. With jd 1.57, a
        // bone at (260, 320) goes to (320, 320) and then to (320, 380), a quarter turn
        // counter-clockwise.
        const double a = point_direction(b->x, b->y, kCentre, kCentre) * kRad;
        const double d = point_distance(b->x, b->y, kCentre, kCentre);
        b->x += std::round(std::cos(a) * d);
        b->y -= std::round(std::sin(a) * d);
        b->x -= std::round(std::cos(a + jd) * d);
        b->y += std::round(std::sin(a + jd) * d);
        // Converts jd to degrees with two decimals: 1.57 / 6.28 * 360 gives 90.
        b->image_angle += std::round(jd / 6.28 * 360 * 100) / 100;
    }
}

// The wave: every 5 frames the next group swells and settles; group 11 is empty, a pause.
void battle_turn_3::on_alarm(int timer) {
    if (timer != 0) return;
    // Twelve steps of 5 frames make 60, just the 30 + 30 a swell takes. A group is thus back at
    // rest when its length is read again; a faster alarm would make the bones keep growing.
    for (vesk_bone* b : bones_in(awa)) {
        tween_change(b, "image_yscale", b->image_yscale, 1.5, 30, 0, ANIM_EASE_IN_OUT);
        tween_change(b, "image_yscale", b->image_yscale + 1.5, -1.5, 30, 30, ANIM_EASE_IN_OUT);
    }
    awa += 1;
    if (awa >= 12) awa = 0;
    alarm[0] = 5;
}

void battle_turn_3::at_frame(int frame) {
    switch (frame) {
    case 30: destroy_panels(); break;
    case 35:
        play("snd_bonewall");
        for (int k = 0; k <= 10; ++k) {
            tween_change(bone(260, 260 + 12 * k, 90, 0, -500, 0, k), "image_yscale", 0, 1.5, 15);
            // The right column is numbered from the bottom up, so the wave runs down one side and
            // up the other.
            tween_change(bone(380, 380 - 12 * k, 90, 0, -500, 0, k), "image_yscale", 0, 1.5, 15);
        }
        break;
    case 50:
        alarm[0] = 1;
        jd = 1.57;
        break;
    case 190:
        wave(-1000, 1);
        rotate_bones();
        break;
    case 360:
        panel(380, 380, 15, 3.1, 45);
        panel(260, 260, 15, 3.1, 45);
        panel(380, 260, 15, 3.1, -45);
        panel(260, 380, 15, 3.1, -45);
        // 225 degrees. With the 90 before and the 45 at frame 540 this makes a full circle, so the
        // columns end upright on their old sides.
        jd = 3.9250000000000003;
        wave(-1000, 1);
        rotate_bones();
        break;
    case 540:
        panel(320, 380, 3, 3, 0);
        panel(320, 260, 3, 3, 0);
        panel(380, 320, 3, 3, 90);
        panel(260, 320, 3, 3, 90);
        jd = 0.785;
        wave(-1000, 1);
        rotate_bones();
        break;
    case 660:
        alarm[0] = -1;
        cannon(0, -50, 180, 320, 200, 0, 0, 1, 2);
        break;
    case 720:
        for (vesk_bone* b : bones()) {
            tween_change(b, "image_yscale", b->image_yscale, -0.5, 20, 0, ANIM_EASE_IN_OUT);
            tween_change(b, "image_yscale", b->image_yscale - 0.5, 1, 15, 20, ANIM_EASE_IN_OUT);
        }
        break;
    case 740:
        for (int k = 0; k <= 4; ++k) {
            vesk_bone* b = bone(320, 390 + 25 * k, 90, 1);
            b->mode2 = chance_half() ? VESK_BONE_BLUE : VESK_BONE_ORANGE;
            b->set_vspeed(-3);
        }
        // The panels part: the side ones outward, the middle ones up and down.
        for (battle_board_fk* p : panels()) {
            // Panels are told apart by the exact x they were created at, so new positions above
            // need new values here.
            if (p->x == 260) tween_change(p, "x", p->x, -80, 60, 0, ANIM_EASE_IN_OUT);
            else if (p->x == 380) tween_change(p, "x", p->x, 80, 60, 0, ANIM_EASE_IN_OUT);
            else if (p->x == kCentre) tween_change(p, "y", p->y, p->y - kCentre, 60, 0, ANIM_EASE_IN_OUT);
        }
        break;
    case 800:
        // Each bone doubles its distance from the centre: 260 goes to 200 and 380 to 440. The
        // rising bones at x 320 get a change of 0 and stay in line.
        for (vesk_bone* b : bones()) tween_change(b, "x", b->x, b->x - kCentre, 30, 0, ANIM_EASE_IN_OUT);
        break;
    case 860:
        destroy_panels();
        ok = 1;
        break;
    default: break;
    }
}
