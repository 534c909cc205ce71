/*
 * Runs a boss turn as a scripted timeline: at_frame acts on certain counted frames, and what it
 * creates mostly carries on through tweens with their own delays, so one row shapes motion many
 * frames ahead. Later rows find earlier bones through the group number in id2. From frame 940
 * every_frame raises awa, and on_draw turns that value into the height of a white floor on the
 * board surface. The bone walls outlive the timeline, so the opacity changed at frame 480 is put
 * back at 1040, the row that also sets ok.
 */
#include "boss/turn_6.h"

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "gfx/canvas.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprFk("spr_fk");

using namespace turnkit;

BW_REGISTER(battle_turn_6, battle_turn) {
    vesk_turn_fields(f);
    f.add("awa", &battle_turn_6::awa).add("jd", &battle_turn_6::jd);
}

namespace {

// Differs from groups 1 and 2, so the length changes given to the floor bars at frames 210, 270
// and 330 leave the sweeping bones alone.
constexpr double kSweepGroup = 5;

void each_group(double group, const std::function<void(vesk_bone&)>& f) {
    each_bone([&](vesk_bone& b) { if (b.id2 == group) f(b); });
}

// A pair of bones that slide in from both sides of the floor and swing back; `last` is the
// pair of frame 360, which grows and turns away instead of shrinking.
void sweeping_pair(double y, bool last) {
    // The sign mirrors the motion. The left bone's speed goes from 0 to 3 over frames 30 to 60
    // after the call, holds until 70, then runs through 0 to -3 by 100; the right bone does the
    // opposite.
    for (const double side : {-1.0, 1.0}) {  // -1 the left bone, +1 the right one
        vesk_bone* b = bone(side < 0 ? 200 : 440, y, 90, 0, -100);
        b->id2 = kSweepGroup;
        tween(b, "image_yscale", 0, 1, 30);
        tween(b, "speed", 0, -3 * side, 30, 30);
        tween(b, "image_angle", 90, side < 0 ? 0 : 180, 30, 70, ANIM_EASE_IN_OUT);
        tween(b, "speed", -3 * side, 3 * side, 30, 70);
        if (!last) {
            tween(b, "image_yscale", 1, 0.7, 30, 70);
        } else {
            tween(b, "image_yscale", 1, 1.8, 30, 70);
            // Delay 100 is where the swing and the growth end (70 + 30), so this turn and the drop
            // of 27 pixels follow them instead of competing for image_angle.
            tween(b, "image_angle", 0, 90 * side, 20, 100);
            tween(b, "y", y, y + 27, 20, 100);
        }
    }
}

void side_walls(const std::function<void(battle_bonewall&)>& f) {
    bw::with_each<battle_bonewall_left>([&](battle_bonewall_left* w) { f(*w); });
    bw::with_each<battle_bonewall_right>([&](battle_bonewall_right* w) { f(*w); });
}

}  // namespace

std::string Turn6_Speech() { return speech_pages("boss.turn6.speech"); }

std::vector<std::string> Turn6_SystemLines() { return Lang_GetList("boss.turn6.system"); }

std::string Turn6_SystemMessage() {
    std::string s = "{font 6}{speed 3}{voice -1}";
    const std::vector<std::string> lines = Turn6_SystemLines();
    // The pause and line break go in front of every line but the first: lines A and B give the
    // header, then "A{sleep 60}&B". An empty list leaves the header alone.
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "{sleep 60}&" : "") + lines[i];
    return s;
}

void battle_turn_6::prepare() {
    Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 53);
    Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
}

void battle_turn_6::start() {
    Battle_SetBoardSize(65, 65, 110, 110);
    speech(Turn6_Speech());
}

void battle_turn_6::finish() { Battle_SetMenuDialog(Lang_GetString("boss.turn6.menu")); }

void battle_turn_6::at_frame(int frame) {
    switch (frame) {
    case 30: {
        destroy_panels();
        battle_eye* e = bw::instance_create<battle_eye>(320, 320, 0);  // under the bones (depth -50, -100)
        e->jd = 3.14;
        e->jdsd = 0.1;
        e->fw = 0;
        e->image_alpha = 0;
        tween(e, "fw", 0, 360, 120);
        tween(e, "image_alpha", 0, 0.5, 60);
        break;
    }
    case 90: {
        tween(bone(320, 390, 0, 0, -50), "image_yscale", 0, 2, 60, 80);
        for (const double x : {340.0, 300.0}) tween(bone(x, 250, 0, 0, -50), "image_yscale", 0, 2, 60, 30);
        for (const double x : {360.0, 280.0}) tween(bone(x, 390, 0, 0, -50), "image_yscale", 0, 4, 60, 60);
        struct Bar { double x, y, group, length, delay; };
        // Group numbers run diagonally: in both rows a bar of 5 faces one of 5.7 from the other
        // side. The last bar is full at frame 190 (90 + 70 + 30), before the first shift at 210.
        for (const Bar& r : {Bar{440, 360, 2, 5.7, 70}, Bar{200, 360, 1, 5, 70}, Bar{440, 375, 1, 5, 60},
                             Bar{200, 375, 2, 5.7, 60}}) {
            vesk_bone* b = bone(r.x, r.y, 90, 0, -50);
            b->id2 = r.group;
            tween(b, "image_yscale", 0, r.length, 30, r.delay);
        }
        tween(platform(0, 350), "x", 170, 240, 30, 120);
        tween(platform(0, 350), "x", 470, 400, 30, 120);
        cannon(0, -50, 180, 240, 180, 0, 90, 2, 2);
        cannon(640, -50, -180, 400, 180, 0, 90, 2, 2);
        break;
    }
    case 210:
        // Group 2 shrinks at once from 5.7 to 5 while group 1 waits 30 frames before growing from
        // 5 to 5.7, so one side gives way before the other advances. Frame 270 reverses this, and
        // frame 330 lengthens group 1 alone, leaving both groups at 5.7.
        each_group(1, [](vesk_bone& b) { tween_by(&b, "image_yscale", 0.7, 30, 30); });
        each_group(2, [](vesk_bone& b) { tween_by(&b, "image_yscale", -0.7, 30); });
        break;
    case 270:
        each_group(1, [](vesk_bone& b) { tween_by(&b, "image_yscale", -0.7, 30); });
        each_group(2, [](vesk_bone& b) { tween_by(&b, "image_yscale", 0.7, 30, 30); });
        sweeping_pair(340, false);
        break;
    case 300: sweeping_pair(310, false); break;
    case 330:
        each_group(1, [](vesk_bone& b) { tween_by(&b, "image_yscale", 0.7, 30); });
        sweeping_pair(340, false);
        break;
    case 360: sweeping_pair(310, true); break;
    case 390: {
        battle_plate_purple* p = platform(320, 420);
        tween(p, "y", 420, 340, 30);
        struct Cut { double x, xs, ys; };
        for (const Cut& c : {Cut{320, 2, 3}, Cut{435, 3, 5}, Cut{205, 3, 5}}) {
            battle_board_fk* fk = panel(c.x, 250, 0, 0, 0, -100);
            tween(fk, "image_xscale", 0, c.xs, 30);
            tween(fk, "image_yscale", 0, c.ys, 30);
        }
        for (auto [x, length] : {std::pair{424.0, 3.0}, {216.0, 3.0}, {320.0, 1.6}}) {
            vesk_bone* b = bone(x, 270, 0, 0, -100);
            b->id2 = -1;
            tween(b, "image_yscale", 0, length, 30);
        }
        break;
    }
    case 450:
        cannon(0, -50, 180, 302, 180, 0, 0, 1, 2);
        cannon(640, -50, -180, 338, 180, 0, 0, 1, 2);
        cannon(0, -50, 180, 170, 170, 45, 0, 1, 2);
        cannon(640, -50, -180, 470, 170, -45, 0, 1, 2);
        break;
    case 480:
        Battle_BoneWallLeftAct(60, 64);
        Battle_BoneWallRightAct(60, 64);
        side_walls([](battle_bonewall& w) {
            w.image_alpha = 0.9;
            w.depth = -26;
        });
        break;
    case 510: {
        cannon(320, -50, 180, 320, 180, 0, 0, 2, 2);
        // Typed by a free typer, not a bubble: the timeline runs on while it types.
        text_typer* t = bw::instance_create<text_typer>(390, 120, 0);
        t->text = Turn6_SystemMessage();
        break;
    }
    case 600: cannon(320, -50, -180, 320, 180, 0, 0, 2, 2); break;
    case 690: cannon(320, -50, 180, 320, 180, 0, 0, 2, 2); break;
    case 780: cannon(320, -50, -180, 320, 180, 0, 0, 2, 2); break;
    case 840:
        cannon(320, -50, -180, 320, 100, 0, 0, 3, 3);
        Battle_BoneWallLeftBack();
        Battle_BoneWallRightBack();
        cannon(0, -50, 180, 240, 180, 0, 0, 2, 2);
        cannon(640, -50, -180, 400, 180, 0, 0, 2, 2);
        // The floor starts from zero here, but every_frame adds to it only from frame 940. The
        // depth of -400 puts this object's drawing in front of the bones at -50 and -100.
        awa = 0;
        depth = -400;
        break;
    case 940:
        // Typing stops before the fades are handed out, since a glyph typed afterwards would have
        // no fade and would survive the alpha test at frame 1040.
        TextTyper_StopAll();
        bw::with_each<text_single>([](text_single* g) { tween(g, "alpha_text", 1, 0, 60); });
        break;
    case 1040:
        bw::with_each<text_single>([](text_single* g) {
            // The fade of frame 940 ended at 1000, so the faded glyphs are at 0 by now; text that
            // is still visible is kept.
            if (g->alpha_text <= 0) bw::instance_destroy(g);
        });
        side_walls([](battle_bonewall& w) { w.image_alpha = 1; });
        destroy_panels();
        bw::instance_destroy_all(bw::type_id<battle_eye>());
        ok = 1;
        break;
    default: break;
    }
}

void battle_turn_6::every_frame(int frame) {
    // Adds 0.5 a frame, so awa is about 50 when frame 1040 ends the sequence, and the panels have
    // climbed about 50 pixels at the same pace.
    if (frame < 940) return;
    awa += 0.5;
    each_panel([](bw::Instance& p) { p.y -= 0.5; });
}

// The rising floor, inside the board only.
void battle_turn_6::on_draw() {
    const bw::gfx::Sprite* s = kSprFk.sprite();
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    bw::gfx::Canvas& c = bw::rt().canvas();
    // The push stands last in the condition, so an earlier failure leaves the canvas target
    // untouched and a successful push is matched by the pop below.
    if (!s || awa <= 0 || !surface || !c.push_target(surface)) return;
    c.draw_sprite(*s, 0, 320, 400, 50, awa, 0, 0xFFFFFF, 1);
    c.pop_target();
    c.reset_state();
}
