#pragma once
// What every scripted attack turn shares: one turn base class with a frame counter that holds
// while the board is prepared and while a speech bubble is open, the three turn hooks, and the
// short forms the timelines place their pieces with. Every name has one meaning across turns:
//   tween(from, to)        a tween to an end value
//   tween_change(from, d)  a tween by a change from a given start
//   tween_by(d)            a tween by a change from the field's value now
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_board.h"
#include "battle/battle_turn.h"
#include "boss/effects.h"
#include "boss/plate_purple.h"
#include "presentation/anim.h"
#include "runtime/angles.h"
#include "runtime/api.h"

// Base of every attack turn (not a registered type: each turn registers with battle_turn as parent).
class vesk_turn : public battle_turn {
public:
    double time = 0;  // timeline counter
    double ok = 0;    // 1: the timeline is over, the turn ends on the next counted frame

    void on_step() override;
    void on_user(int hook) override;

    // The actions of the frame in which `time` reaches `frame`.
    virtual void at_frame(int frame) = 0;
    // What runs every counted frame after the timeline's row.
    virtual void every_frame(int) {}

protected:
    virtual void prepare() = 0;  // soul offset and soul type
    virtual void start() = 0;    // board and speech
    virtual void finish() {}     // menu text, before the object goes
};

// Registers `time` and `ok` by name for a turn type (its own fields follow in its table).
template <class T> void vesk_turn_fields(bw::FieldList<T>& f) {
    f.add("time", static_cast<double T::*>(&vesk_turn::time)).add("ok", static_cast<double T::*>(&vesk_turn::ok));
}

// Trace key "turn57_time": the counter of the running turn 5, 6 or 7 (-1 when none runs). Added once.
void add_turn57_trace_key();

namespace turnkit {

using bw::point_direction;
using bw::point_distance;
double irandom_range(double a, double b);
bool chance_half();

// Sine tweens, ease out unless told (ANIM_EASE_*), after `delay` frames; nothing for a missing target.
void tween(const bw::Instance* target, const char* field, double from, double to, double frames, double delay = 0,
           int ease = ANIM_EASE_OUT);
void tween_change(const bw::Instance* target, const char* field, double from, double change, double frames,
                  double delay = 0, int ease = ANIM_EASE_OUT, int curve = ANIM_TWEEN_SINE);
void tween_by(const bw::Instance* target, const char* field, double change, double frames, double delay = 0,
              int ease = ANIM_EASE_OUT, int curve = ANIM_TWEEN_SINE);
double field(const bw::Instance* target, const char* name);  // 0 when unknown

// A boss bone in plain motion; `length` is its vertical scale, `colour` its VESK_BONE_* kind,
// `group` the tag the turns find it by. Every turn places its bones in this one order.
vesk_bone* bone(double x, double y, double angle = 0, double length = 1, double depth = -500, double colour = 0,
                double group = 0);
std::vector<vesk_bone*> bones();  // every boss bone, in creation order
std::vector<vesk_bone*> bones_in(double group);
// Calls `fn` for every boss bone alive when it is reached (bones made or removed by `fn` are safe).
void each_bone(const std::function<void(vesk_bone&)>& fn);

// Framework bones: direction 0, round ends, white, gone when they leave the room.
void bottom_bone(double x, double length, double speed, double cone = 0, double mode = 0, double direction = 0);
void top_bone(double x, double length, double speed);

// A masked panel showing spr_fk at (x, y); without a depth it keeps the one it picks itself (just
// above the board).
battle_board_fk* panel(double x, double y, double xscale, double yscale, double angle = 0,
                       std::optional<double> depth = std::nullopt);
std::vector<battle_board_fk*> panels();
void each_panel(const std::function<void(bw::Instance&)>& fn);
void destroy_panels();
battle_plate_purple* platform(double x, double y, double depth = -10);

// The fight's cannon: always with beam time 25.
void cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double sx, double sy);

// The boss's speech bubble at (420, 100), with `text` as it is typed.
bw::Instance* speech(const std::string& text);
// The same from pages, joined with {pause}{clear} after the boss's voice and font.
bw::Instance* speech(const std::vector<std::string>& pages);
// The localized pages under "<key>.0", "<key>.1", ... joined with {pause}{clear}, as typed.
std::string speech_pages(const std::string& key);
bool bubble_open();
// Whether this frame counts on a turn's timeline: only in the battle's turn state, with no speech up.
bool frame_counts();

inline void play(const char* sound) { bw::play_sound(sound); }
void shake();  // amplitudes 3, 3 and speeds 4, 4
void wave(double depth, double al = 0);  // texiao_sbw of amplitude 10
void set_head_frame(double frame);

}  // namespace turnkit

// Jumps the running battle to turn `n` (what the console's Vesk_DebugStartTurn and practice do):
// closes bubbles, removes the running turn, its bullets and panels, and enters turn preparation.
// False when no battle is running.
bool Vesk_JumpToTurn(double n);
