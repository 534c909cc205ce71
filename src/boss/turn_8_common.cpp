/*
 * Gives the final-turn phases one set of calls for music, covers, body pieces and the board.
 * Nothing is cached here: sounds and types are looked up by name and instances are searched for on
 * each call, so the helpers work on whatever is alive at that moment. The handle that start_track
 * returns is what a phase passes to music_lock while its own counter runs. A negative handle
 * stands for no track, and music_lock accepts it and does nothing.
 */
#include "boss/turn_8_common.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_button.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "boss/effects.h"
#include "core/fight_globals.h"
#include "boss/hei.h"
#include "boss/mechanics.h"
#include "boss/turn_8.h"
#include "boss/vesk_body.h"
#include "core/player.h"
#include "presentation/anim.h"
#include "presentation/screen_services.h"
#include "runtime/angles.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/scripts.h"

namespace final_turn {

void set_gain(const char* name, double gain, double ms) {
    bw::audio::Mixer& m = bw::rt().mixer();
    const int id = m.sound_id(name);
    if (id >= 0) m.set_gain(id, gain, ms);
}

// The gain belongs to the sound id, so it is set before play: the silence has to come first, then
// the fade, then the start. Without from_silence the fade to 1 begins at whatever gain the sound
// has now.
double start_track(const char* track, bool from_silence) {
    bw::audio::Mixer& m = bw::rt().mixer();
    const int id = m.sound_id(track);
    if (id < 0) return -1;
    if (from_silence) m.set_gain(id, 0);
    m.set_gain(id, 1, 1000);
    return m.play(id, 10, false);
}

void music_lock(double bgm, double time, double t0) {
    if (bgm < 0) return;
    bw::audio::Mixer& m = bw::rt().mixer();
    const int h = int(bgm);
    if (!m.is_playing(h)) return;
    // The counter runs at 60 per second: time 630 with t0 30 wants 10 s, so a track at 10.1 s is
    // left alone and one at 10.3 s is moved back. Before t0 the result is negative and no seek
    // happens.
    const double want = (time - t0) / 60.0;
    if (want < 0) return;
    if (std::abs(m.get_position(h) - want) >= 0.2) m.set_position(h, want);
}

namespace {

// The newest object of the chain that exists: the last phase, else the sea, else the first.
bw::Instance* running_object(double& phase) {
    // Searched from the last phase back, so a later phase wins while two overlap. If only
    // battle_turn_8_1 exists, k is 1 and phase becomes 2 - 1 = 1.
    const int types[] = {bw::type_id<battle_turn_8_2>(), bw::type_id<battle_turn_8_1>(), bw::type_id<battle_turn_8>()};
    for (int k = 0; k < 3; ++k) {
        if (bw::Instance* i = bw::rt().nth(types[k], 0)) {
            phase = 2 - k;
            return i;
        }
    }
    phase = -1;
    return nullptr;
}

}  // namespace

void add_trace_keys() {
    bw::rt().add_trace_key("final_phase", [] {
        double phase;
        running_object(phase);
        return bw::value(phase);
    });
    bw::rt().add_trace_key("final_time", [] {
        double phase;
        bw::Instance* i = running_object(phase);
        bw::value t(-1.0);
        if (i) i->get_field("time", t);
        return t;
    });
    // What a headless run needs to tell a survived final turn from a kept-alive one.
    bw::rt().add_trace_key("final_gauge_level", [] { return bw::value(dravikLV); });
    bw::rt().add_trace_key("final_debug", [] { return bw::value(debug); });
}

hei* cover(double depth, double frame, double alpha) {
    hei* h = hei::cover_view(depth, -10);
    h->image_index = frame;
    h->image_alpha = alpha;
    return h;
}

void each_cover(const std::function<void(hei*)>& fn) {
    // The pointers are gathered before the first call, so covers that fn creates are not visited
    // in the same pass.
    std::vector<hei*> all;
    bw::with_each<hei>([&](hei* h) { all.push_back(h); });
    for (hei* h : all) fn(h);
}

void destroy_all(const char* type_name) {
    if (const bw::ObjectType* t = bw::TypeRegistry::get().find(type_name)) bw::instance_destroy_all(t->id);
}

// Returns null for an unknown type name, so callers check the result before using it.
bw::Instance* spawn(const char* type_name, double x, double y, double depth) {
    const bw::ObjectType* t = bw::TypeRegistry::get().find(type_name);
    return t ? bw::instance_create(x, y, depth, t->id) : nullptr;
}

void heal() { Player_Heal(50 - 15 * nd); }

camera* cam() { return bw::instance_first<camera>(); }

void set_buttons_alpha(double a) {
    bw::with_each<battle_button>([a](battle_button* b) { b->image_alpha = a; });
}

// The shift is relative and adds up over calls; moving back takes the opposite dy.
void move_status_line(double dy) {
    bw::with_each<battle_ui>([dy](battle_ui* u) { u->y += dy; });
}

// Moves only the leg; the torso and head take their x from it in vesk_head::follow.
void set_leg_x(double x) {
    if (vesk_leg* l = bw::instance_first<vesk_leg>()) l->x = x;
}

void set_gauge_depth(double depth) {
    bw::with_each<battle_dravik>([depth](battle_dravik* g) { g->depth = depth; });
}

// The board as a phase leaves it, with no resize of the turn's start still running.
void board_now(double up, double down, double left, double right, double y, double frame_alpha) {
    if (battle_board* b = Battle_Board()) {
        const int id = b->id;
        // Tweens aimed at the board go first, since one still running would overwrite the values
        // set below. The match is by target alone, so tweens of its other fields stop too.
        bw::with_each<kern_anim>([id](kern_anim* a) { if (a->_inst == id) bw::instance_destroy(a); });
        b->up = up;
        b->down = down;
        b->left = left;
        b->right = right;
        b->y = y;
        b->alpha_frame = frame_alpha;
    }
}

double dsin(double deg) { return std::sin(bw::deg_to_rad(deg)); }
double dcos(double deg) { return std::cos(bw::deg_to_rad(deg)); }

}  // namespace final_turn

// Console and tests: where the track of the named final-turn object is, in seconds; -1 when no
// such object plays one.
double Vesk_DebugTrackPosition(const std::string& type) {
    const int t = bw::type_named(type);
    bw::Instance* i = t == bw::kNone ? nullptr : bw::rt().nth(t, 0);
    bw::value track;
    // The order of the tests matters: track holds a usable number only after get_field has
    // succeeded.
    if (!i || !i->get_field("bgm", track) || track.num() < 0) return -1;
    const bw::audio::Mixer& m = bw::rt().mixer();
    return m.is_playing(int(track.num())) ? m.get_position(int(track.num())) : -1;
}
BW_SCRIPT(Vesk_DebugTrackPosition);
