/*
 * Steps the timelines built on vesk_turn57 and supplies the short calls they place bones, cannons,
 * panels and speech with. on_user lets the derived turn prepare and start, and on_step then feeds
 * it one frame number at a time until it sets ok. Opening a bubble with speech() halts that
 * counter until the bubble is gone. The helpers keep nothing between calls and look up living
 * instances by type. The trace key added on creation stays registered and finds the running turn
 * by itself.
 */
#include "boss/turns57_kit.h"

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_menu.h"
#include "battle/battle_enemy.h"
#include "boss/cannon.h"
#include "boss/plate_purple.h"
#include "boss/vesk_body.h"
#include "core/player.h"
#include "presentation/anim.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/assets.h"

namespace turns57 {

void tween(const bw::Instance* target, const std::string& field, double from, double to, double frames,
           double delay, bool in_out) {
    if (!target) return;
    Anim_Create(target->id, field, ANIM_TWEEN_SINE, in_out ? ANIM_EASE_IN_OUT : ANIM_EASE_OUT, from, to - from,
                frames, delay);
}

// The start value is taken at the call, before the delay. A missing target or an unknown field
// starts no tween.
void tween_by(const bw::Instance* target, const std::string& field, double change, double frames, double delay,
              bool in_out) {
    bw::value now;
    if (!target || !target->get_field(field, now)) return;
    Anim_Create(target->id, field, ANIM_TWEEN_SINE, in_out ? ANIM_EASE_IN_OUT : ANIM_EASE_OUT, now.num(), change,
                frames, delay);
}

// Mind the order: length comes before angle here, the reverse of turnkit::bone. No tag is set
// either, so these bones can't be picked out by a group of the caller's.
vesk_bone* bone(double x, double y, double length, double angle, double depth) {
    vesk_bone* b = bw::instance_create<vesk_bone>(x, y, depth);
    b->depth = depth;  // the bone's own create handler sets a default
    b->image_yscale = length;
    b->image_angle = angle;
    return b;
}

void cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double sx, double sy) {
    vesk_cannon(x, y, angle, tx, ty, ta, delay, sx, sy, 25);
}

// The depth is always written after creation, even the default one, so the panel never keeps the
// depth it chose itself.
battle_board_fk* panel(double x, double y, double xscale, double yscale, double angle, double depth) {
    battle_board_fk* p = bw::instance_create<battle_board_fk>(x, y, depth);
    p->depth = depth;  // the panel puts itself above the board unless told otherwise
    p->sprite_index = bw::Assets::get().sprite_id("spr_fk");
    p->image_speed = 0;
    p->image_xscale = xscale;
    p->image_yscale = yscale;
    p->image_angle = angle;
    return p;
}

battle_plate_purple* platform(double x, double y, double depth) {
    battle_plate_purple* p = bw::instance_create<battle_plate_purple>(x, y, depth);
    p->image_xscale = 0.5;
    return p;
}

// Expects text that is already joined, such as the result of speech_pages, and adds no voice or
// font code of its own.
void speech(const std::string& pages) {
    battle_dialog_enemy* b = bw::instance_create<battle_dialog_enemy>(420, 100, -700);
    b->text = pages;
}

// Two pages "a" and "b" give "a{pause}{clear}b"; an empty list gives an empty string.
std::string speech_pages(const std::string& key) {
    std::string s;
    for (const std::string& p : Lang_GetList(key)) s += (s.empty() ? "" : "{pause}{clear}") + p;
    return s;
}

void each_bone(const std::function<void(vesk_bone&)>& f) {
    bw::with_each<vesk_bone>([&](vesk_bone* b) { f(*b); });
}

void each_panel(const std::function<void(bw::Instance&)>& f) {
    bw::with_each<battle_board_fk>([&](battle_board_fk* p) { f(*p); });
}

void destroy_panels() { bw::instance_destroy_all(bw::type_id<battle_board_fk>()); }

bool bubble_open() { return bw::instance_exists(bw::type_id<battle_dialog_enemy>()); }

void play(const char* sound) { bw::play_sound(sound); }

// Sets the first head found, and does nothing when there is none.
void head_frame(double frame) {
    if (vesk_head* h = bw::instance_first<vesk_head>()) h->image_index = frame;
}

}  // namespace turns57

// Trace key for headless runs: the counter of the running turn 5, 6 or 7 (-1 when none runs).
void vesk_turn57::on_create() {
    // on_create runs for every new turn of this kind, so the key is looked up first and added just
    // once.
    for (const auto& k : bw::rt().trace_keys())
        if (k.first == "turn57_time") return;
    bw::rt().add_trace_key("turn57_time", [] {
        double t = -1;
        // The callback outlives the turn that added it, so it searches for a living one and
        // captures no pointer to this object.
        bw::with_each<battle_turn>([&](battle_turn* b) {
            if (auto* v = dynamic_cast<vesk_turn57*>(b)) t = v->time;
        });
        return bw::value(t);
    });
}

void vesk_turn57::on_step() {
    // As in every turn: nothing is counted while the board is still being prepared, nor while the
    // speech opened at turn start is up.
    if (Battle_GetState() != BATTLE_STATE_TURN || turns57::bubble_open()) return;
    time += 1;
    // The return means the ending frame runs no row: if row 600 sets ok, frame 601 ends the turn
    // without calling at_frame.
    if (ok == 1) {
        Battle_EndTurn();
        return;
    }
    const int frame = int(time);
    at_frame(frame);
    // A row can destroy the turn, so every_frame runs only if the object is still alive.
    if (alive()) every_frame(frame);
}

void vesk_turn57::on_user(int hook) {
    switch (hook) {
    case BATTLE_TURN_EVENT_PREPARATION_START: prepare(); break;
    case BATTLE_TURN_EVENT_TURN_START:
        Battle_SetTurnTime(-1);  // only the timeline ends this turn
        start();
        break;
    case BATTLE_TURN_EVENT_TURN_END:
        // The menu text is fetched before the base handler, while the turn object still exists; an
        // empty one leaves the present text alone.
        if (const std::string t = menu_text(); !t.empty()) Battle_SetMenuDialog(t);
        battle_turn::on_user(hook);
        break;
    default: break;
    }
}
