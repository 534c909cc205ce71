#pragma once
// What the boss's scripted attack turns share: a frame counter that holds while a speech
// bubble is open, the three turn hooks, and short forms for the pieces their timelines place
// (tweens with the turns' default curve, boss bones, framework bones, masked panels, cannons).
#include <string>
#include <vector>

#include "battle/battle_turn.h"
#include "boss/effects.h"
#include "presentation/anim.h"
#include "runtime/angles.h"
#include "runtime/api.h"

class battle_board_fk;

// Base of turns 1 to 4 (not a registered type: each turn registers with battle_turn as parent).
class vesk_scripted_turn : public battle_turn {
public:
    double time = 0;  // timeline counter
    double ok = 0;    // 1: the timeline is over, the turn ends on the next counted frame

    void on_step() override;
    void on_user(int hook) override;

    // One row of the timeline; rows that say "every frame" check the range themselves.
    virtual void at_frame(int frame) = 0;

protected:
    virtual void on_preparation() = 0;  // soul offset and soul type
    virtual void on_turn_start() = 0;   // board and speech
    virtual void on_turn_end() {}       // menu text, before the object goes
};

// Registers `time` and `ok` by name for a turn type (its own fields follow in its table).
template <class T> void vesk_turn_fields(bw::FieldList<T>& f) {
    f.add("time", static_cast<double T::*>(&vesk_scripted_turn::time))
        .add("ok", static_cast<double T::*>(&vesk_scripted_turn::ok));
}

namespace turnkit {

// Degrees, counterclockwise, y down; and the same helpers the sequences are written in.
using bw::point_direction;
using bw::point_distance;
double irandom_range(double a, double b);
bool chance_half();

// List tween (the turns' default: sine, ease out) from `start` by `change`.
void tween(const bw::Instance* target, const char* field, double start, double change, double frames,
           double delay = 0, int ease = ANIM_EASE_OUT, int curve = ANIM_TWEEN_SINE);
// The same from the field's current value.
void tween_by(const bw::Instance* target, const char* field, double change, double frames, double delay = 0,
              int ease = ANIM_EASE_OUT, int curve = ANIM_TWEEN_SINE);
double field(const bw::Instance* target, const char* name);

// A white boss bone in plain motion; `length` is its vertical scale.
vesk_bone* bone(double x, double y, double angle = 0, double length = 1, double group = 0);
std::vector<vesk_bone*> bones();  // every boss bone, in creation order
std::vector<vesk_bone*> bones_in(double group);

// Framework bones: direction 0, round ends, white, gone when they leave the room.
void bottom_bone(double x, double length, double speed, double cone = 0, double mode = 0, double direction = 0);
void top_bone(double x, double length, double speed);

// A masked panel showing spr_fk at (x, y).
battle_board_fk* panel(double x, double y, double xscale, double yscale, double angle = 0);
std::vector<battle_board_fk*> panels();
void destroy_panels();

// The fight's cannon: always with beam time 25.
void cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double sx, double sy);

// The boss's speech bubble at (420, 100); pages are joined with {pause}{clear}.
bw::Instance* speech(const std::vector<std::string>& pages);
bool bubble_open();

void play(const char* sound);
void shake();  // amplitudes 3, 3 and speeds 4, 4
void wave(double depth, double al = 0);  // texiao_sbw of amplitude 10
void set_head_frame(double frame);

}  // namespace turnkit

// Jumps the running battle to turn `n` (what the console's Vesk_DebugStartTurn and practice do):
// closes bubbles, removes the running turn, its bullets and panels, and enters turn preparation.
// False when no battle is running.
bool Vesk_JumpToTurn(double n);
