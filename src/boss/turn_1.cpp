/*
 * Plays one attack as a timetable: at_frame runs each scripted step when its frame number comes
 * up, and alarm 0 adds a repeating storm in between. The two meet in alarm[0]: frame 280 arms it,
 * on_alarm re-arms it after each volley, and frame 580 switches it off. Bone walls are raised and
 * withdrawn in pairs of steps, the floor at 230 and 280, the sides at 640 and 780. The last step,
 * at 800, sends the panels away and sets ok.
 */
#include "boss/turn_1.h"

#include <array>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_soul.h"
#include "presentation/lang.h"

using namespace turnkit;

BW_REGISTER(battle_turn_1, battle_turn) { vesk_turn_fields(f); }

namespace {
// Lengths of the tunnel's ten columns: it narrows toward the middle.
constexpr std::array<double, 10> kTunnel = {25, 30, 35, 45, 45, 45, 45, 40, 35, 30};
}  // namespace

void battle_turn_1::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 53);
    Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
}

void battle_turn_1::start() {
    Battle_SetBoardSize(65, 65, 65, 65);
    speech(Lang_GetList("boss.turn1.speech"));
}

// The storm: every 20 frames one spinning bone from a side, two orange and two blue walls.
void battle_turn_1::on_alarm(int timer) {
    if (timer != 0) return;
    // A coin toss picks the side. The right-hand bone mirrors the left one in both travel and
    // spin, and the height falls anywhere from 260 to 380.
    if (chance_half()) {
        if (vesk_bone* b = bone(240, 320 + irandom_range(-60, 60), 0, 0.4)) {
            b->set_speed(1.5);
            b->jdsudu = 1.5;
        }
    } else if (vesk_bone* b = bone(400, 320 + irandom_range(-60, 60), 0, 0.4)) {
        b->set_speed(-1.5);
        b->jdsudu = -1.5;
    }
    bottom_bone(240, 115, 3, 0, BATTLE_BONE_MODE_ORANGE);
    bottom_bone(400, 115, -3, 0, BATTLE_BONE_MODE_ORANGE);
    // The blue pair moves at a third of the orange pace. Crossing the 160 pixels between 240 and
    // 400 takes it 160 frames, so about eight volleys overlap.
    bottom_bone(400, 115, -1, 0, BATTLE_BONE_MODE_BLUE, -60);
    bottom_bone(240, 115, 1, 0, BATTLE_BONE_MODE_BLUE, -60);
    play("snd_bonewall");
    // The alarm fires once per setting, so the storm lasts only as long as this line re-arms it.
    alarm[0] = 20;
}

void battle_turn_1::at_frame(int frame) {
    switch (frame) {
    case 30:
        destroy_panels();
        // Columns 12 pixels apart moving at 4 pass a point three frames apart.
        for (int k = 0; k < 3; ++k) bottom_bone(400 + 12 * k, 25 + 5 * k, -4);
        bottom_bone(168, 60, 4);
        bottom_bone(156, 55, 4);
        break;
    case 70:
        // Equal lengths above and below keep the opening centred: widest at k = 0 with 25,
        // tightest at k = 3 to 6 with 45.
        for (int k = 0; k < 10; ++k) {
            bottom_bone(400 + 12 * k, kTunnel[size_t(k)], -4);
            top_bone(400 + 12 * k, kTunnel[size_t(k)], -4);
        }
        break;
    case 120: {
        for (int k = 0; k < 10; ++k) {
            bottom_bone(400 + 12 * k, kTunnel[size_t(k)], -4);
            top_bone(240 - 12 * k, kTunnel[size_t(k)], 4);
        }
        vesk_bone* g1 = bone(262, 405, 0, 1, -500, 0, 1);
        vesk_bone* g2 = bone(286, 405, 0, 1, -500, 0, 2);
        vesk_bone* g3 = bone(310, 405, 0, 1, -500, 0, 3);
        // Where a bone grows in two stages, the second must start where the first ends: g1 goes 1
        // + 1 = 2, then 2 + 3 = 5. Changing one number alone makes the bone jump in length.
        tween_change(g1, "image_yscale", 1, 1, 60, 0, ANIM_EASE_IN_OUT);
        tween_change(g1, "image_yscale", 2, 3, 30, 60, ANIM_EASE_IN_OUT);
        tween_change(g2, "image_yscale", 1, 1.5, 30, 30, ANIM_EASE_IN_OUT);
        tween_change(g2, "image_yscale", 2.5, 3, 30, 60, ANIM_EASE_IN_OUT);
        tween_change(g3, "image_yscale", 1, 4, 30, 60, ANIM_EASE_IN_OUT);
        for (vesk_bone* b : {g1, g2, g3}) tween_change(b, "speed", 0, 3, 50, 60);
        break;
    }
    case 230:
        top_bone(400, 80, -4);
        top_bone(412, 80, -4);
        top_bone(424, 80, -4);
        Battle_BoneWallDownAct(30, 40);
        break;
    case 280:
        Battle_BoneWallDownBack();
        alarm[0] = 10;
        break;
    case 580:
        // The alarm stops first, so no new blue bones appear after this loop has sent the present
        // ones downward.
        alarm[0] = -1;
        bw::with_each<battle_bone_v>([](battle_bone_v* b) {
            if (b->mode == BATTLE_BONE_MODE_BLUE) tween_by(b, "vspeed", 6, 90);
        });
        break;
    case 640:
        Battle_BoneWallLeftAct(30, 27);
        Battle_BoneWallRightAct(30, 27);
        break;
    case 670:
        for (auto [px, py] : {std::pair{350, 240}, {290, 240}, {350, 400}, {290, 400}})
            tween_change(panel(px, py, 1.1, 0), "image_yscale", 0, 30, 30);
        play("snd_bonewall");
        break;
    case 680:
        bottom_bone(290, 30, 3, 2);
        bottom_bone(350, 30, -3, 2);
        play("snd_dong");
        shake();
        break;
    case 780:
        Battle_BoneWallLeftBack();
        Battle_BoneWallRightBack();
        break;
    case 800:
        set_head_frame(3);
        for (battle_board_fk* p : panels()) tween_change(p, "vspeed", 0, -10, 50);
        ok = 1;
        break;
    default: break;
    }
    // Between the two walls the bones run from one wall to the other and vanish in it.
    if (frame > 680) {
        // Bones are picked by exact speed, so a new pace at frame 680 must be repeated here. From
        // 290 to 350 at speed 3 takes 20 frames.
        bw::with_each<battle_bone_v>([](battle_bone_v* b) {
            if ((b->speed() == 3 && b->x >= 350) || (b->speed() == -3 && b->x <= 290)) bw::instance_destroy(b);
        });
    }
}
