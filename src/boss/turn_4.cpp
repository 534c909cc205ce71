/*
 * Plays an attack in two scenes driven by at_frame alone, with no alarm. First a drifting lattice
 * of bones crosses an upright board, and its two families change course separately through their
 * group numbers. Frame 310 clears the bones and walls, then tilts and lifts the board for a
 * spinning cross with cannons around it. Frame 780 turns the board back, and 870 restores the
 * walls before setting ok. Aimed cannons take the soul's position once, when their step runs.
 */
#include "boss/turn_4.h"

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "presentation/lang.h"

using namespace turnkit;

BW_REGISTER(battle_turn_4, battle_turn) {
    vesk_turn_fields(f);
    f.add("awa", &battle_turn_4::awa).add("jd", &battle_turn_4::jd);
}

namespace {

constexpr double kRows = 1, kColumns = 2;

// Adds the same change to both speeds, so a family's motion shifts along the diagonal. The changes
// add up: the rows start at (1.5, 1), reach (-1.5, -2) after frame 90's -3, and (2.5, 2) after
// frame 190's 4.
void both_speeds_by(double group, double change) {
    for (vesk_bone* b : bones_in(group)) {
        tween_by(b, "hspeed", change, 40, 0, ANIM_EASE_IN_OUT);
        tween_by(b, "vspeed", change, 40, 0, ANIM_EASE_IN_OUT);
    }
}

double soul_x() {
    const battle_soul* s = Battle_Soul();
    // Without a soul the aim falls back to 320, the middle of the upright board.
    return s ? s->x : 320;
}
double soul_y() {
    const battle_soul* s = Battle_Soul();
    return s ? s->y : 320;
}

// Target angle of a cannon standing at (x, y) that points at the soul, plus an offset.
double aimed(double x, double y, double offset) { return point_direction(x, y, soul_x(), soul_y()) + offset; }

// Used before the board tilts. create_walls is its counterpart and must follow once the board is
// upright, or the next turn would start without these walls.
void destroy_walls() {
    bw::instance_destroy_all(bw::type_id<battle_bonewall_up>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_down>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_left>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_right>());
}

void create_walls() {
    bw::instance_create<battle_bonewall_up>(0, 0);
    bw::instance_create<battle_bonewall_down>(0, 0);
    bw::instance_create<battle_bonewall_left>(0, 0);
    bw::instance_create<battle_bonewall_right>(0, 0);
}

// A bone at the centre of the turned board that grows and starts to spin.
void spinner(double angle, double mode2, double length, double spin) {
    vesk_bone* b = bone(320, 240, angle, 0);
    b->mode2 = mode2;
    // The length starts at 0, so the change is also the final length. The spin builds up over the
    // same 30 frames.
    tween_change(b, "image_yscale", 0, length, 30);
    tween_change(b, "jdsudu", 0, spin, 30);
}

}  // namespace

void battle_turn_4::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0);
    Battle_SetSoul(bw::type_id<battle_soul_red>());
}

void battle_turn_4::start() {
    Battle_SetBoardSize(65, 65, 65, 65);
    speech(Lang_GetList("boss.turn4.speech"));
}

void battle_turn_4::finish() { Battle_SetMenuDialog(Lang_GetString("boss.turn4.menu")); }

void battle_turn_4::at_frame(int frame) {
    battle_board* board = Battle_Board();
    switch (frame) {
    case 30: destroy_panels(); break;
    case 35:
        // Eleven bones of each family, 40 pixels apart, span 120 to 520. The lattice reaches well
        // past the 130-pixel board, so there are bones left to drift in when it changes direction.
        for (int k = -5; k <= 5; ++k) {
            vesk_bone* r = bone(250, 320 + 40 * k, 0, 0.6, -500, 0, kRows);
            r->set_vspeed(1);
            r->set_hspeed(1.5);
            vesk_bone* c = bone(320 + 40 * k, 250, 90, 0.6, -500, 0, kColumns);
            c->set_vspeed(1.5);
            c->set_hspeed(1);
        }
        break;
    case 90: both_speeds_by(kRows, -3); break;
    case 110: both_speeds_by(kColumns, -3); break;
    case 190:
        both_speeds_by(kRows, 4);
        cannon(100, -50, 180, soul_x(), 200, 0, 0, 2, 2);
        break;
    case 200: both_speeds_by(kColumns, 3); break;
    case 220: cannon(600, -50, 90, 480, soul_y(), -90, 0, 1, 2); break;
    case 260: {
        Battle_SetBoardSize(50, 50, 50, 50, 20);
        // The height is drawn once and kept, because the cannon's position and its aim must use
        // the same value.
        const double yy = irandom_range(100, 150);
        cannon(690, 320, 90, 490, yy, aimed(490, yy, 90), 0, 2, 2);
        break;
    }
    case 310: {
        bw::instance_destroy_all(bw::type_id<vesk_bone>());
        destroy_walls();
        tween_change(board, "angle", 0, 45, 90, 0, ANIM_EASE_IN_OUT);
        // The change is worked out from the board's present height, so it lands on 240 wherever it
        // started. Later bones and the panel are placed round (320, 240) for this reason.
        tween_by(board, "y", 240 - field(board, "y"), 60);
        const double yy = irandom_range(200, 320);
        const double left = aimed(150, yy, 100), right = aimed(490, yy, 100);
        // The start angle is the target less 180, so each side cannon swings half a turn into its
        // aim.
        cannon(-50, 320, left - 180, 150, yy, left, 0, 3, 3);
        cannon(690, 320, right - 180, 490, yy, right, 0, 3, 3);
        cannon(320, -50, 180, 320, 130, 0, 0, 2, 2);
        break;
    }
    case 350: {
        battle_board_fk* p = panel(320, 240, 0, 0, 45);
        tween_change(p, "image_xscale", 0, 3, 30);
        tween_change(p, "image_yscale", 0, 3, 30);
        break;
    }
    case 360:
        for (double angle : {90.0, 0.0}) tween_change(bone(320, 240, angle, 0), "image_yscale", 0, 2, 30);
        break;
    case 380:
        // Each pair has mirrored angles and opposite spins. The longer pair turns at a third of
        // the shorter one's rate.
        spinner(45, VESK_BONE_ORANGE, 4, 3);
        spinner(-45, VESK_BONE_BLUE, 4, -3);
        spinner(-45, VESK_BONE_ORANGE, 5, 1);
        spinner(45, VESK_BONE_BLUE, 5, -1);
        break;
    case 410: cannon(320, 530, 0, 320, 380, 180, 120, 2, 2); break;
    case 470:
        cannon(-50, 320, 0, 170, 240, 90, 120, 2, 2);
        cannon(690, 320, 0, 470, 240, -90, 120, 2, 2);
        break;
    case 530:
        cannon(-50, 320, 0, 220, 140, 45, 150, 1, 2);
        cannon(690, 320, 0, 420, 140, -45, 150, 1, 2);
        cannon(320, -50, 180, 320, 130, 0, 150, 1, 2);
        break;
    case 750:
        // Adding the negative of its current length brings a bone to exactly 0, whatever its
        // length.
        for (vesk_bone* b : bones()) tween_change(b, "image_yscale", b->image_yscale, -b->image_yscale, 60);
        break;
    case 780:
        // Turn and descent both end at 840, which leaves 30 frames before the walls return. The
        // panel loses the same 45 degrees over the same 60 frames, so it straightens together with
        // the board.
        tween_change(board, "angle", 45, -45, 60, 0, ANIM_EASE_IN_OUT);
        tween_by(board, "y", 320 - field(board, "y"), 60);
        for (battle_board_fk* p : panels()) {
            tween_by(p, "y", -30, 60);
            tween_by(p, "image_angle", -45, 60);
        }
        Battle_SetBoardSize(65, 65, 65, 65, 60);
        break;
    case 870:
        destroy_panels();
        // The walls are back in place before ok is set.
        create_walls();
        ok = 1;
        break;
    default: break;
    }
}
