/*
 * Drives a fight in which the board itself moves: at_frame schedules cannons, panels and board
 * tweens, on_alarm runs four independent bone spawners, and every_frame removes stray bones and
 * later applies the sway. Timers are armed and stopped from at_frame by writing to alarm, where -1
 * means off. Whatever belongs to the board has to move by the same amount as the board, which is
 * why shift_all and the sway treat board, panels, walls and loose bones together. The two corridor
 * bars are left out through id2 = 1.
 */
#include "boss/turn_7.h"

#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"

using namespace turnkit;

BW_REGISTER(battle_turn_7, battle_turn) {
    vesk_turn_fields(f);
    f.add("awa", &battle_turn_7::awa).add("jd", &battle_turn_7::jd);
    f.add("jd2", &battle_turn_7::jd2);
}

namespace {

enum Timer { kWaveUpper = 0, kWaveLower = 1, kAimed = 2, kRush = 3 };
constexpr int kWavePeriod = 40, kAimedPeriod = 60, kRushPeriod = 12, kRushCount = 5;

// A bone flying right along a wavy path while it spins; `sign` -1 mirrors it.
void wavy_bone(double y, double sign) {
    vesk_bone* b = bone(200, y);
    b->set_speed(2);
    // Five key values make four stretches of 30 frames. With sign 1 the vertical speed goes 0, 3,
    // -3, 3, -3, reaching the last at frame 120 and keeping it, so the bone drifts off until
    // every_frame removes it.
    const double spin[] = {0, 5, -5, 5, -5}, fall[] = {0, 3, -3, 3, -3};
    for (int k = 0; k < 4; ++k) {
        tween(b, "jdsudu", sign * spin[k], sign * spin[k + 1], 30, 30 * k);
        tween(b, "vspeed", sign * fall[k], sign * fall[k + 1], 30, 30 * k);
    }
}

// The bones that move with the board: everything but the corridor's two long bars (group 1).
void each_loose_bone(const std::function<void(vesk_bone&)>& f) {
    each_bone([&](vesk_bone& b) { if (b.id2 != 1) f(b); });
}

template <class F> void top_and_bottom_walls(F&& f) {
    bw::with_each<battle_bonewall_up>([&](battle_bonewall_up* w) { f(*w); });
    bw::with_each<battle_bonewall_down>([&](battle_bonewall_down* w) { f(*w); });
}

// Board y, and with it the panels, the top and bottom walls and the loose bones, by `dy` in 30.
void shift_all(double dy) {
    // Reaches just the panels and bones that exist at the call; anything spawned afterwards keeps
    // its own y. The calls add 15, -30 and 15, so by frame 850 the board is back at its starting
    // height.
    tween_by(Battle_Board(), "y", dy, 30);
    each_panel([&](bw::Instance& p) { tween_by(&p, "y", dy, 30); });
    top_and_bottom_walls([&](bw::Instance& w) { tween_by(&w, "y", dy, 30); });
    each_loose_bone([&](vesk_bone& b) { tween_by(&b, "y", dy, 30); });
}

}  // namespace

std::string Turn7_Speech() { return speech_pages("boss.turn7.speech"); }

void battle_turn_7::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0);
    Battle_SetSoul(bw::type_id<battle_soul_red>());
}

void battle_turn_7::start() {
    Battle_SetBoardSize(65, 65, 65, 65);
    speech(Turn7_Speech());
}

void battle_turn_7::finish() { Battle_SetMenuDialog(Lang_GetString("boss.turn7.menu")); }

void battle_turn_7::on_alarm(int timer) {
    switch (timer) {
    case kWaveUpper:
        wavy_bone(280, 1);
        alarm[kWaveUpper] = kWavePeriod;
        break;
    case kWaveLower:
        wavy_bone(360, -1);
        alarm[kWaveLower] = kWavePeriod;
        break;
    case kAimed: {
        // Aimed where the soul stands now.
        const battle_soul* s = Battle_Soul();
        // Without a soul the volley falls back to the point 320, 320.
        const double sx = s ? s->x : 320, sy = s ? s->y : 320;
        // The 6 pixel offsets let the falling and the rising bone pass side by side. The position
        // is read once, so bones already in flight do not follow the soul.
        bone(sx + 6, 220, 0, 1, 10)->set_vspeed(3);
        bone(sx - 6, 420, 0, 1, 10)->set_vspeed(-3);
        for (const double side : {1.0, -1.0}) {
            vesk_bone* b = bone(side > 0 ? 220 : 420, sy, 0, 1, 10);
            b->set_speed(3 * side);
            b->jdsudu = 3 * side;
            b->mode2 = VESK_BONE_ORANGE;
        }
        play("snd_bonewall");
        alarm[kAimed] = kAimedPeriod;
        break;
    }
    case kRush: {
        // awa counts the five: blue, orange, orange, orange, blue.
        awa += 1;
        vesk_bone* b = bone(520, 320, 0, 2);
        b->mode2 = (awa == 1 || awa == kRushCount) ? VESK_BONE_BLUE : VESK_BONE_ORANGE;
        tween(b, "speed", 0, -5, 70);
        tween(b, "speed", -5, 5, 70, 70);
        // The fifth bone leaves the timer unarmed. With the first at about frame 641 and 12 frames
        // between them, the last comes at about 689, just before frame 690 switches the timer off.
        if (awa < kRushCount) alarm[kRush] = kRushPeriod;
        break;
    }
    default: break;
    }
}

void battle_turn_7::at_frame(int frame) {
    battle_board* board = Battle_Board();
    switch (frame) {
    case 30:
        alarm[kWaveUpper] = 1;
        // Starts 20 frames after the upper wave, half of the 40 frame period, so the two rows
        // alternate.
        alarm[kWaveLower] = 21;
        break;
    case 60:
        Battle_BoneWallUpAct(30, 20);
        Battle_BoneWallDownAct(30, 20);
        alarm[kAimed] = 60;
        break;
    case 360:
        alarm[kAimed] = -1;
        cannon(-50, 0, 180, 200, 295, 90, 30, 1, 2);
        cannon(690, 0, -180, 440, 345, -90, 30, 1, 2);
        break;
    case 510:
        cannon(0, -100, 180, 250, 220, 45, 30, 2, 2);
        cannon(-100, 0, -180, 190, 280, 45, 30, 2, 2);
        cannon(690, 0, 180, 360, 190, 0, 30, 2, 2);
        cannon(690, 100, 90, 450, 350, -90, 30, 2, 2);
        break;
    case 630:
        alarm[kWaveUpper] = alarm[kWaveLower] = -1;
        for (const double y : {326.0, 314.0}) {
            vesk_bone* b = bone(200, y, 90, 1);
            // Marks the bar as part of the corridor, which keeps it still while the board shifts
            // and sways.
            b->id2 = 1;
            tween(b, "image_yscale", 1, 12.2, 30);
        }
        tween_by(board, "right", 60, 30, 10);
        break;
    case 640:
        play("snd_dong");
        Camera_Shake(3, 3, 4, 4);
        // The count must be back at zero before the timer is armed, because it decides both the
        // colours and the end of the rush.
        awa = 0;
        alarm[kRush] = 1;
        break;
    case 690: alarm[kRush] = -1; break;
    case 700:
        for (const double x : {200.0, 260.0, 320.0, 380.0, 440.0}) tween(panel(x, 250, 2.5, 0, 0, -100), "image_yscale", 0, 7, 30);
        for (const double x : {230.0, 290.0, 350.0, 410.0}) {
            battle_board_fk* p = panel(x, 390, 2.5, 0, 0, -100);
            tween(p, "image_yscale", 0, 7, 30);
            // These two make room for the single panel at 320 that opens at frame 820. Ids are
            // kept instead of pointers and looked up again then.
            if (x == 290 || x == 350) _panels_group1.push_back(p->id);
        }
        break;
    case 730:
        // One side gives what the other takes, so the width stays 125 + 65 = 190 while the board
        // slides left, and again while it slides back at 790. Frame 820 then narrows both sides
        // from 95 to 59.
        tween_by(board, "right", -60, 60);
        tween_by(board, "left", 60, 60);
        shift_all(15);
        break;
    case 790:
        tween_by(board, "right", 30, 30);
        tween_by(board, "left", -30, 30);
        shift_all(-30);
        break;
    case 820:
        Battle_BoneWallLeftAct(30, 33);
        Battle_BoneWallRightAct(30, 57);
        tween_by(board, "right", -36, 30);
        tween_by(board, "left", -36, 30);
        shift_all(15);
        // About a quarter turn, so both sines start at their peak and the summed offsets swing
        // evenly around the present place: roughly 1.2 / 0.1 = 12 pixels up and down and 1.45 /
        // 0.05 = 29 sideways. Starting from 0 would push the board to one side only.
        jd = jd2 = 1.57;
        for (const int id : _panels_group1) tween(bw::rt().find(id), "image_yscale", 7, 0, 30);
        // Created after shift_all, so it is not moved by it; the older lower panels return to y
        // 390 by frame 850 and line up with it.
        tween(panel(320, 390, 2.5, 0, 0, -100), "image_yscale", 0, 7, 30);
        break;
    case 1200:
        Battle_BoneWallUpBack();
        Battle_BoneWallDownBack();
        Battle_BoneWallLeftBack();
        Battle_BoneWallRightBack();
        destroy_panels();
        play("snd_noise");
        hei::cover_view(-500000, 20);
        ok = 1;
        break;
    default: break;
    }
}

void battle_turn_7::every_frame(int frame) {
    if (frame > 60) {
        each_bone([](vesk_bone& b) {
            if (b.x < 0 || b.x > 640 || b.y < 0 || b.y > 480) bw::instance_destroy(&b);
        });
    }
    // The tweens of frame 820 run until 850. The sway adds straight to the same fields, so it has
    // to wait for them to finish.
    if (frame < 851 || frame > 1199) return;
    // The sway: the board bobs and breathes sideways, and everything tied to it follows.
    const double c = 1.2 * std::sin(jd), d = 1.45 * std::sin(jd2);
    if (battle_board* board = Battle_Board()) {
        board->y += c;
        board->left += d;
        board->right -= d;
    }
    // A larger left extent moves the left edge towards smaller x, and a smaller right extent moves
    // the right edge the same way, so both side walls subtract d.
    bw::with_each<battle_bonewall_left>([&](battle_bonewall_left* w) { w->x -= d; });
    bw::with_each<battle_bonewall_right>([&](battle_bonewall_right* w) { w->x -= d; });
    each_panel([&](bw::Instance& p) { p.y += c; });
    top_and_bottom_walls([&](bw::Instance& w) { w.y += c; });
    each_loose_bone([&](vesk_bone& b) { b.y += c; });
    jd += 0.1;
    jd2 += 0.05;
}
