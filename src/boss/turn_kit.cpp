/*
 * Counts the frames of a scripted turn and gives its timeline short calls for placing pieces. The
 * battle reaches vesk_turn through on_user for preparation, start and end; in between, on_step
 * advances the counter and passes the frame to the derived turn's at_frame, then to every_frame. A
 * timeline closes itself by setting ok to 1, which the next counted frame turns into
 * Battle_EndTurn. The turnkit functions hold no state: they create instances, or find living ones
 * by type and tag. An open speech bubble stops the counter, so a row can pause its own timeline by
 * opening one.
 */
#include "boss/turn_kit.h"

#include <cmath>
#include <span>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "boss/cannon.h"
#include "boss/plate_purple.h"
#include "boss/turn_5.h"
#include "boss/turn_6.h"
#include "boss/turn_7.h"
#include "boss/vesk_body.h"
#include "core/player.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

namespace {
const bw::SpriteName kSprFk("spr_fk");
}  // namespace

// ---- the shared turn object ----

void vesk_turn::on_step() {
    // The counter only runs in the turn itself: the speech opened at turn start holds it at 0,
    // and nothing is counted while the board is still being prepared.
    if (!turnkit::frame_counts()) return;
    // Counting comes before the dispatch, so the first row a turn sees is 1, not 0. A row that
    // writes time itself shifts what follows: with time set to 21, the next counted frame is 22.
    time += 1;
    // A row that sets ok at frame 100 still gets its every_frame call; the turn is ended at frame
    // 101. Ending it can destroy this object through the end hook, hence the alive() test before
    // going on.
    if (ok == 1) {
        Battle_EndTurn();
        if (!alive()) return;
    }
    const int frame = int(time);
    at_frame(frame);
    // The row just run may have destroyed the turn, so the object is tested again.
    if (alive()) every_frame(frame);
}

// The end event alone is passed on to battle_turn. finish() has to come before that call, while
// the turn object is still there.
void vesk_turn::on_user(int hook) {
    switch (hook) {
    case BATTLE_TURN_EVENT_PREPARATION_START: prepare(); break;
    case BATTLE_TURN_EVENT_TURN_START:
        // Only the object ends the turn.
        Battle_SetTurnTime(-1);
        start();
        break;
    case BATTLE_TURN_EVENT_TURN_END:
        finish();
        battle_turn::on_user(hook);
        break;
    default: break;
    }
}

// The callback searches for the turn at each call instead of keeping a pointer, so it stays valid
// when turns come and go. There is no test for an existing key here; the caller has to see to it
// that this runs once.
void add_turn57_trace_key() {
    bw::rt().add_trace_key("turn57_time", [] {
        double t = -1;
        bw::with_each<battle_turn>([&](battle_turn* b) {
            if (auto* v = dynamic_cast<battle_turn_5*>(b)) t = v->time;
            if (auto* v = dynamic_cast<battle_turn_6*>(b)) t = v->time;
            if (auto* v = dynamic_cast<battle_turn_7*>(b)) t = v->time;
        });
        return bw::value(t);
    });
}

namespace turnkit {

double irandom_range(double a, double b) { return bw::rng().irandom_range(a, b); }

bool chance_half() { return bw::rng().irandom(1) == 0; }

// Anim_Create wants a change, not an end value: from 200 to 70 is passed on as -130.
void tween(const bw::Instance* target, const char* field, double from, double to, double frames, double delay,
           int ease) {
    tween_change(target, field, from, to - from, frames, delay, ease);
}

void tween_change(const bw::Instance* target, const char* field, double from, double change, double frames,
                  double delay, int ease, int curve) {
    if (!target || !target->alive()) return;
    Anim_Create(target->id, field, curve, ease, from, change, frames, delay);
}

// A missing target and an unknown field both give 0, which a caller can't tell from a field that
// really holds 0.
double field(const bw::Instance* target, const char* name) {
    bw::value v;
    if (!target || !target->get_field(name, v)) return 0;
    return v.num();
}

// The start value is read at the call, not when the delay runs out. A field at 70 with a change of
// 130 ends at 200, whatever else moved it during the delay.
void tween_by(const bw::Instance* target, const char* name, double change, double frames, double delay, int ease,
              int curve) {
    bw::value now;
    if (!target || !target->get_field(name, now)) return;
    tween_change(target, name, now.num(), change, frames, delay, ease, curve);
}

vesk_bone* bone(double x, double y, double angle, double length, double depth, double colour, double group) {
    vesk_bone* b = bw::instance_create<vesk_bone>(x, y, depth);
    if (!b) return nullptr;
    b->depth = depth;  // the bone's own create handler sets a default
    b->image_angle = angle;
    b->image_yscale = length;
    b->mode2 = colour;
    b->id2 = group;
    return b;
}

// The list is a snapshot: bones made later are not in it, and bones destroyed later still are.
std::vector<vesk_bone*> bones() {
    std::vector<vesk_bone*> out;
    bw::with_each<vesk_bone>([&out](vesk_bone* b) { out.push_back(b); });
    return out;
}

// Tags are doubles compared for exact equality, so use whole numbers as group tags.
std::vector<vesk_bone*> bones_in(double group) {
    std::vector<vesk_bone*> out;
    bw::with_each<vesk_bone>([&out, group](vesk_bone* b) {
        if (b->id2 == group) out.push_back(b);
    });
    return out;
}

void each_bone(const std::function<void(vesk_bone&)>& fn) {
    bw::with_each<vesk_bone>([&](vesk_bone* b) { fn(*b); });
}

// The argument order changes here: direction is last and optional in this call but third in
// Battle_MakeBoneBottom.
void bottom_bone(double x, double length, double speed, double cone, double mode, double direction) {
    Battle_MakeBoneBottom(x, length, direction, speed, cone, mode, 1);
}

void top_bone(double x, double length, double speed) { Battle_MakeBoneTop(x, length, 0, speed, 0, 0, 1); }

// The -620 is just the depth at creation. A depth that was asked for is written once more
// afterwards, because the panel sets its own while being created; without one, the panel's choice
// stands.
battle_board_fk* panel(double x, double y, double xscale, double yscale, double angle, std::optional<double> depth) {
    battle_board_fk* p = bw::instance_create<battle_board_fk>(x, y, depth.value_or(-620));
    if (!p) return nullptr;
    if (depth) p->depth = *depth;  // the panel puts itself above the board unless told otherwise
    p->sprite_index = kSprFk.id();
    p->image_speed = 0;
    p->image_xscale = xscale;
    p->image_yscale = yscale;
    p->image_angle = angle;
    return p;
}

std::vector<battle_board_fk*> panels() {
    std::vector<battle_board_fk*> out;
    bw::with_each<battle_board_fk>([&out](battle_board_fk* p) { out.push_back(p); });
    return out;
}

void each_panel(const std::function<void(bw::Instance&)>& fn) {
    bw::with_each<battle_board_fk>([&](battle_board_fk* p) { fn(*p); });
}

void destroy_panels() { bw::instance_destroy_all(bw::type_id<battle_board_fk>()); }

battle_plate_purple* platform(double x, double y, double depth) {
    battle_plate_purple* p = bw::instance_create<battle_plate_purple>(x, y, depth);
    p->image_xscale = 0.5;
    return p;
}

void cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double sx, double sy) {
    vesk_cannon(x, y, angle, tx, ty, ta, delay, sx, sy, 25);
}

// The running step has already passed its bubble test, so a timeline that opens a bubble finishes
// the current frame and stands still from the next one.
bw::Instance* speech(const std::string& text) {
    battle_dialog_enemy* b = bw::instance_create<battle_dialog_enemy>(420, 100, -700);
    if (b) b->text = text;
    return b;
}

// Pages "a" and "b" become "{voice 2}{font 3}a{pause}{clear}b". An empty list still opens a
// bubble, holding the two leading codes alone.
bw::Instance* speech(const std::vector<std::string>& pages) {
    std::string text = "{voice 2}{font 3}";
    for (size_t i = 0; i < pages.size(); ++i) text += (i ? "{pause}{clear}" : "") + pages[i];
    return speech(text);
}

// Unlike speech() with a list of pages, this adds no voice or font code. The separator depends on
// the text so far, so empty pages at the front leave none behind; an empty list gives an empty
// string.
std::string speech_pages(const std::string& key) {
    std::string s;
    for (const std::string& p : Lang_GetList(key)) s += (s.empty() ? "" : "{pause}{clear}") + p;
    return s;
}

bool bubble_open() { return bw::instance_number<battle_dialog_enemy>() > 0; }

bool frame_counts() { return Battle_GetState() == BATTLE_STATE_TURN && !bubble_open(); }

void shake() { Camera_Shake(3, 3, 4, 4); }

void wave(double depth, double al) {
    texiao_sbw* w = bw::instance_create<texiao_sbw>(0, 0, depth);
    if (!w) return;
    w->fd = 10;
    w->al = al;
}

void set_head_frame(double frame) {
    bw::with_each<vesk_head>([frame](vesk_head* h) { h->image_index = frame; });
}

}  // namespace turnkit

// ---- a debugging door into any turn ----

// Jumps the running battle to turn `n`: closes bubbles, removes the running turn, its bullets
// and panels, and enters turn preparation, where the boss creates that turn's object.
bool Vesk_JumpToTurn(double n) {
    if (!Battle_Instance()) return false;
    bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>());
    // The old turn must go before the state changes below, or the turn object made in preparation
    // would be removed with it.
    bw::instance_destroy_all(bw::type_id<battle_turn>());
    bw::instance_destroy_all(bw::type_id<battle_bone_h>());
    bw::instance_destroy_all(bw::type_id<battle_bone_v>());
    bw::instance_destroy_all(bw::type_id<vesk_bone>());
    bw::instance_destroy_all(bw::type_id<battle_board_fk>());
    Battle_SetDialog("");
    Battle_SetDialog("", false, 1);
    // The number is set before the state, since preparation uses it to choose which turn object to
    // create.
    Battle_SetTurnNumber(n);
    Battle_SetState(BATTLE_STATE_TURN_PREPARATION);
    return true;
}

static double Vesk_DebugStartTurn(double n) {
    if (!Vesk_JumpToTurn(n)) {
        Console_OutputLine("Vesk_DebugStartTurn: no battle is running.");
        return 0;
    }
    Console_OutputLine("Debug: turn " + bw::value(n).to_string() + " started.");
    return 1;
}
BW_SCRIPT(Vesk_DebugStartTurn);
