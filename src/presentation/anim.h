#pragma once
// The tween engine: one numeric field of an instance (or one global) moves from a start value
// by a change over some frames along an easing curve.
//
// Two drivers share the curves:
//  - records (Anim_Create): a central table stepped by Anim_Step, which the controller calls
//    first in its step; they can be looked up and cancelled;
//  - tween instances (Anim_New): `_kern_anim` objects that step themselves and end one frame
//    earlier than a record; nothing can look them up.
//
// Targets: an instance id, an object type (creation: every instance of it and its descendants;
// lookup and cancel: exact type only), or ANIM_TARGET_GLOBAL (-5) with a global's name.
// Record ids count down from -10, so any target of -10 or below names a record.
#include <string>
#include <vector>

#include "runtime/object.h"

inline constexpr int ANIM_TWEEN_LINEAR = 0, ANIM_TWEEN_SINE = 1, ANIM_TWEEN_QUAD = 2, ANIM_TWEEN_CUBIC = 3,
                     ANIM_TWEEN_QUART = 4, ANIM_TWEEN_QUINT = 5, ANIM_TWEEN_EXPO = 6, ANIM_TWEEN_CIRC = 7,
                     ANIM_TWEEN_BACK = 8, ANIM_TWEEN_ELASTIC = 9, ANIM_TWEEN_BOUNCE = 10;
inline constexpr int ANIM_EASE_IN = 0, ANIM_EASE_OUT = 1, ANIM_EASE_IN_OUT = 2;
inline constexpr int ANIM_TARGET_GLOBAL = bw::kGlobalScope;
inline constexpr int ANIM_FIRST_ID = -10;

int Anim_Init();
int Anim_Uninit();
// Ids of the new records, one per matching instance in enumeration order; empty when none was
// made (the script form answers the first id, or -1).
std::vector<int> Anim_Create(double target, const std::string& var_name, double tween, double ease, double start,
                             double change, double duration, double delay = 0, double arg0 = 0, double arg1 = 0);
// 1 when at least one record matched and was removed; with skip, each first jumps to its end value.
int Anim_Destroy(double target, const std::string& var_name = "", bool skip = false);
int Anim_IsExists(double target, const std::string& var_name = "");
// The curve at normalized time t with start 0, change 1, duration 1.
double Anim_GetValue(double tween, double ease, double t, double arg0 = 0, double arg1 = 0);
int Anim_Step();
// Ids of the new tween instances; empty when nothing was made (the script form answers
// the first id, or -4).
std::vector<int> Anim_New(double target, const std::string& var_name, double tween, double ease, double start,
                          double change, double duration, double delay = 0, double arg0 = 0, double arg1 = 0);

// The curve with real start b, change c, duration d at elapsed time t. An unknown tween, or an
// unknown ease for tweens 1..10, answers 0.
double anim_curve(double tween, double ease, double t, double b, double c, double d, double arg0, double arg1);

// The field a tween writes, resolved on its first write and again only if the target's type changes.
struct AnimFieldCache {
    const bw::FieldDef* def = nullptr;
    int type = bw::kNone;
    unsigned generation = 0;
};

// A self-stepping tween, registered as the object type "_kern_anim" (the class name drops the
// leading underscore, which C++ keeps for itself at global scope). User hook 0 evaluates the
// curve at `_time` and writes the field.
class kern_anim : public bw::Instance {
public:
    double _inst = bw::kNoone;
    std::string _var_name;
    double _tween = 0, _ease = 0, _time = 0, _duration = 0, _start = 0, _change = 0, _delay = 0;
    double _arg1 = 0, _arg2 = 0;

    void on_step() override;
    void on_user(int hook) override;
    void on_draw() override {}

private:
    void write(double v);
    AnimFieldCache _field;
};
