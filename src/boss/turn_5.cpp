/*
 * Runs a timed attack script: at_frame starts the one-off attacks at fixed frame numbers, while
 * one repeating alarm spawns drifting bones in the middle stretch. Frame 230 arms that alarm,
 * on_alarm re-arms it after each volley, and frame 830 switches it off, so the two methods meet in
 * alarm[kDrift]. Before the script, prepare and start choose the soul, the board and the speech;
 * it closes at frame 1140 by clearing the panels and setting ok.
 */
#include "boss/turn_5.h"

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_soul.h"
#include "boss/vesk_body.h"
#include "runtime/api.h"
#include "runtime/random.h"

#include <utility>

using namespace turnkit;

BW_REGISTER(battle_turn_5, battle_turn) { vesk_turn_fields(f); }

namespace {

constexpr int kDrift = 0;        // timer of the drifting bones
constexpr int kDriftPeriod = 45;

// Five cannons from the top edge and four from the bottom, 10 frames apart; `mirrored` starts
// the upper row at the right and the lower one at the left.
void sweep(int k, bool mirrored) {
    // k runs from 0 to 4. The upper row takes x 220 to 420 and the lower one 395 down to 245,
    // midway between the upper shots, so k = 4 has no lower partner.
    if (!mirrored) {
        cannon(0, -50, 180, 220 + 50 * k, 200, 0, 0, 1, 2);
        if (k < 4) cannon(630, 530, 0, 395 - 50 * k, 440, 180, 0, 1, 2);
    } else {
        cannon(630, -50, 180, 420 - 50 * k, 200, 0, 0, 1, 2);
        if (k < 4) cannon(0, 530, 0, 245 + 50 * k, 440, 180, 0, 1, 2);
    }
}

void drifting_bones() {
    bw::random_generator& r = bw::rng();
    // Each bone draws its angle, then its length, as it always has: recorded fights replay alike.
    const auto drift = [&r](double x, double y, double a0, double a1, double l0, double l1, double speed) {
        // Drawn in its own statement because C++ leaves the evaluation order of function arguments
        // open; with both draws inside the bone call, angle and length could trade random numbers.
        const double angle = r.irandom_range(a0, a1);
        bone(x, y, angle, r.random_range(l0, l1))->set_speed(speed);
    };
    drift(200, 385, 0, 5, 0.8, 1.5, 1);
    drift(462, 375, -5, 0, 1.8, 2.2, -1);
    for (auto [x, y] : {std::pair{178.0, 265.0}, {163.0, 245.0}, {148.0, 245.0}}) drift(x, y, -5, 5, 1.8, 2.2, 1);
}

}  // namespace

std::string Turn5_Speech() { return speech_pages("boss.turn5.speech"); }

void battle_turn_5::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 53);
    Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
}

void battle_turn_5::start() {
    Battle_SetBoardSize(65, 65, 110, 110);
    speech(Turn5_Speech());
}

void battle_turn_5::on_alarm(int timer) {
    if (timer != kDrift) return;
    drifting_bones();
    alarm[kDrift] = kDriftPeriod;
}

void battle_turn_5::at_frame(int frame) {
    switch (frame) {
    case 30: destroy_panels(); break;
    case 35:
        cannon(-50, 0, 180, 50, 70, 45, 0, 3, 3);
        cannon(690, 0, -180, 590, 70, -45, 0, 3, 3);
        break;
    case 70:
        cannon(-50, 320, 180, 50, 360, 90, 0, 2, 2);
        cannon(690, 320, -180, 590, 360, -90, 0, 2, 2);
        break;
    // Integer division turns the frame into the cannon index: 125 gives (125 - 105) / 10 = 2.
    case 105: case 115: case 125: case 135: case 145: sweep((frame - 105) / 10, false); break;
    case 160: Battle_BoneWallDownAct(30, 50); break;
    case 200: Battle_BoneWallDownBack(); break;
    case 230: alarm[kDrift] = 1; break;
    case 300: cannon(-50, 0, 180, 100, 320, 90, 0, 1, 2); break;
    case 830: alarm[kDrift] = -1; break;
    // The mirrored sweep is spread over three cases because its first and last shots share a frame
    // with the walls: k = 0 here, 1 to 3 at 970 to 990, and 4 at 1000.
    case 960:
        Battle_BoneWallDownAct(30, 50);
        Battle_BoneWallUpAct(30, 50);
        sweep(0, true);
        break;
    case 970: case 980: case 990: sweep((frame - 960) / 10, true); break;
    case 1000:
        sweep(4, true);
        Battle_BoneWallDownBack();
        Battle_BoneWallUpBack();
        if (vesk_head* h = bw::instance_first<vesk_head>()) h->tired = 1;
        break;
    case 1140:
        set_head_frame(2);
        destroy_panels();
        ok = 1;
        break;
    default: break;
    }
}
