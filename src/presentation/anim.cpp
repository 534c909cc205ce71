/*
 * Moves numeric fields of instances, or globals, along easing curves, in two forms that share the
 * curve code and write_target(). Anim_Create() keeps its tweens as records in a table, which
 * advance only when Anim_Step() is called; Anim_New() makes a kern_anim instance for each target,
 * which advances in its own on_step(). Both wait out a delay, follow the curve, end exactly on
 * start + change, and drop out once the target instance is gone. Anim_Destroy() and
 * Anim_IsExists() look only at the records, not at the instances.
 */
#include "presentation/anim.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "runtime/angles.h"
#include "runtime/api.h"
#include "runtime/scripts.h"

// Registered by hand: the type's name begins with an underscore, the class's cannot.
static void kern_anim_fields(bw::FieldList<kern_anim>& f) {
    // The `_field` lookup cache is left out of this list, as it is derived from the target and the
    // name.
    f.add("_inst", &kern_anim::_inst).add("_var_name", &kern_anim::_var_name);
    f.add("_tween", &kern_anim::_tween).add("_ease", &kern_anim::_ease).add("_time", &kern_anim::_time);
    f.add("_duration", &kern_anim::_duration).add("_start", &kern_anim::_start);
    f.add("_change", &kern_anim::_change).add("_delay", &kern_anim::_delay);
    f.add("_arg1", &kern_anim::_arg1).add("_arg2", &kern_anim::_arg2);
}
// The initialiser performs the registration during static initialisation; the variable itself is
// never read.
[[maybe_unused]] static const bool bw_registered_kern_anim =
    bw::register_type<kern_anim, bw::Instance>("_kern_anim", &kern_anim_fields);

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Used when the caller gives no positive overshoot; a back curve then passes its end by about a
// tenth of the change.
constexpr double kBackOvershoot = 1.70158;

// Whole numbers only: a fractional curve or ease id matches no curve.
int as_id(double v) { return v == std::floor(v) && v >= -1e9 && v <= 1e9 ? int(v) : -1; }

// The bounce-out shape from 0 to c over x in 0..1.
double bounce_out(double x, double c) {
    // Four parabolas of equal steepness that meet at full height c. At x = 4/11 the first gives
    // 7.5625 * 16/121 = 1, and the second, centred on 6/11, gives 0.25 + 0.75 = 1. The later arcs
    // dip to 0.75, 0.9375 and 0.984375 of c, so changing one constant alone would break the joins.
    if (x < 0.36363636363636365) return c * (7.5625 * x * x);
    if (x < 0.7272727272727273) {
        x -= 0.5454545454545454;
        return c * (7.5625 * x * x + 0.75);
    }
    if (x < 0.9090909090909091) {
        x -= 0.8181818181818182;
        return c * (7.5625 * x * x + 0.9375);
    }
    x -= 0.9545454545454546;
    return c * (7.5625 * x * x + 0.984375);
}

// The amplitude rule: an amplitude below the change takes the change, with a quarter-period
// phase; `a` is updated in place.
double elastic_phase(double c, double p, double& a) {
    // Beyond this test a >= |c| holds, which keeps c / a within asin's domain. With c = 10 and a =
    // 20 the phase is asin(0.5), a twelfth of the period. The change is taken with its sign, so
    // falling tweens swing the right way.
    if (a == 0 || a < std::fabs(c)) {
        a = c;
        return p / 4;
    }
    return p / kTwoPi * std::asin(c / a);
}

// `a` is the amplitude in units of the value and `p` the period in units of t; zero for either
// selects a default. Both ends are returned exactly, because the decaying power is still about
// 0.001 there.
double elastic(int ease, double t, double b, double c, double d, double a, double p) {
    if (t == 0) return b;
    const double u = t / d;
    if (ease == ANIM_EASE_IN_OUT) {
        const double v = 2 * u;
        if (v == 2) return b + c;
        if (p == 0) p = d * 0.44999999999999996;
        const double s = elastic_phase(c, p, a);
        const double w = v - 1;
        // The halves join at w = 0, where the sine term equals -c in both: the first gives b +
        // c/2, the second -c/2 + c + b. The phase from elastic_phase() is what makes this hold.
        if (w < 0) return -0.5 * (a * std::pow(2, 10 * w) * std::sin((w * d - s) * kTwoPi / p)) + b;
        return a * std::pow(2, -10 * w) * std::sin((w * d - s) * kTwoPi / p) * 0.5 + c + b;
    }
    if (u == 1) return b + c;
    if (p == 0) p = d * 0.3;
    const double s = elastic_phase(c, p, a);
    if (ease == ANIM_EASE_IN) {
        const double w = u - 1;
        return -(a * std::pow(2, 10 * w) * std::sin((w * d - s) * kTwoPi / p)) + b;
    }
    return a * std::pow(2, -10 * u) * std::sin((u * d - s) * kTwoPi / p) + c + b;
}

}  // namespace

// Value at time t of a curve from b to b + c over d. An unknown tween or ease gives 0, not b. It
// divides by d: Anim_Step() and on_step() call it only while the time is below the duration, and
// Anim_GetValue() passes 1.
double anim_curve(double tween_v, double ease_v, double t, double b, double c, double d, double arg0, double arg1) {
    const int tween = as_id(tween_v), ease = as_id(ease_v);
    // Tested before the ease is checked, so a linear tween accepts any ease id.
    if (tween == ANIM_TWEEN_LINEAR) return c * (t / d) + b;
    if (tween < 0 || tween > ANIM_TWEEN_BOUNCE || ease < ANIM_EASE_IN || ease > ANIM_EASE_IN_OUT) return 0;
    const double u = t / d;
    // Runs 0 to 2 for the in-out forms. Below 1 they are the ease-in over half the change; above
    // it, mostly shifted by 2, the ease-out over the other half.
    const double v = 2 * u;
    const bool in = ease == ANIM_EASE_IN, out = ease == ANIM_EASE_OUT;
    switch (tween) {
    case ANIM_TWEEN_SINE:
        if (in) return -c * std::cos(u * kHalfPi) + c + b;
        if (out) return c * std::sin(u * kHalfPi) + b;
        return -c / 2 * (std::cos(bw::kPi * u) - 1) + b;
    case ANIM_TWEEN_QUAD:
        if (in) return c * u * u + b;
        if (out) return -c * u * (u - 2) + b;
        if (v < 1) return c / 2 * v * v + b;
        {
            // For u = 0.75, v is 1.5 and w 0.5, so the bracket is 0.5 * -1.5 - 1 = -1.75 and the
            // result b + 0.875 * c.
            const double w = v - 1;
            return -c / 2 * (w * (w - 2) - 1) + b;
        }
    case ANIM_TWEEN_CUBIC: {
        if (in) return c * u * u * u + b;
        if (out) {
            // w runs from -1 to 0, so the cube rises from -1 to 0 and adding 1 gives the ease-out:
            // halfway, 1 - 0.125 = 0.875 of the change.
            const double w = u - 1;
            return c * (w * w * w + 1) + b;
        }
        if (v < 1) return c / 2 * v * v * v + b;
        const double w = v - 2;
        return c / 2 * (w * w * w + 2) + b;
    }
    case ANIM_TWEEN_QUART: {
        if (in) return c * u * u * u * u + b;
        if (out) {
            const double w = u - 1;
            // An even power of the negative w is positive, so the sign is flipped here, unlike in
            // the cubic and quintic forms.
            return -c * (w * w * w * w - 1) + b;
        }
        if (v < 1) return c / 2 * v * v * v * v + b;
        const double w = v - 2;
        return -c / 2 * (w * w * w * w - 2) + b;
    }
    case ANIM_TWEEN_QUINT: {
        if (in) return c * u * u * u * u * u + b;
        if (out) {
            const double w = u - 1;
            return c * (w * w * w * w * w + 1) + b;
        }
        if (v < 1) return c / 2 * v * v * v * v * v + b;
        const double w = v - 2;
        return c / 2 * (w * w * w * w * w + 2) + b;
    }
    case ANIM_TWEEN_EXPO:
        // The end points are exact: the power terms alone miss them by about 0.001.
        if (in) return t == 0 ? b : c * std::pow(2, 10 * (u - 1)) + b;
        if (out) return t == d ? b + c : c * (1 - std::pow(2, -10 * u)) + b;
        if (t == 0) return b;
        if (t == d) return b + c;
        if (v < 1) return c / 2 * std::pow(2, 10 * (v - 1)) + b;
        return c / 2 * (2 - std::pow(2, -10 * (v - 1))) + b;
    case ANIM_TWEEN_CIRC: {
        // Needs t within 0..d: with u above 1 the root of a negative number would give NaN.
        if (in) return -c * (std::sqrt(1 - u * u) - 1) + b;
        if (out) {
            const double w = u - 1;
            return c * std::sqrt(1 - w * w) + b;
        }
        if (v < 1) return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
        const double w = v - 2;
        return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
    }
    case ANIM_TWEEN_BACK: {
        double s = arg0 > 0 ? arg0 : kBackOvershoot;
        if (in) return c * u * u * ((s + 1) * u - s) + b;
        if (out) {
            const double w = u - 1;
            return c * (w * w * ((s + 1) * w + s) + 1) + b;
        }
        // Each half covers only half the change, so the overshoot is strengthened to match. With
        // the default it is about 0.2 of a half, again a tenth of the whole.
        s *= 1.525;
        if (v < 1) return c / 2 * (v * v * ((s + 1) * v - s)) + b;
        const double w = v - 2;
        return c / 2 * (w * w * ((s + 1) * w + s) + 2) + b;
    }
    case ANIM_TWEEN_ELASTIC:
        // Here the two extra arguments are amplitude and period, where the back curve reads only
        // the first, as its overshoot.
        return elastic(ease, t, b, c, d, arg0, arg1);
    case ANIM_TWEEN_BOUNCE:
        // The bounce-out run backwards from the far end: at u = 0 it gives c - c, at u = 1 it
        // gives c - 0.
        if (in) return c - bounce_out(1 - u, c) + b;
        if (out) return bounce_out(u, c) + b;
        if (t < d / 2) return bounce_out(v, c) / 2 + b;
        return bounce_out(v - 1, c) / 2 + c / 2 + b;
    default:
        return 0;
    }
}

namespace {

using FieldCache = AnimFieldCache;

// One running tween on one target; a call on a type makes a record for each instance. `delay`
// counts down in steps first, and only then does `time` count up towards `duration`.
struct Record {
    int target = bw::kNoone;  // instance id, or the global scope
    std::string var_name;
    double tween = 0, ease = 0, start = 0, change = 0, duration = 0, delay = 0, arg0 = 0, arg1 = 0;
    double time = 0;
    FieldCache field;
};

std::vector<int> _kern_anim_list;                // live ids, in creation (and stepping) order
// The map decides what is alive, and the list only gives the order. Code that erases here must
// call drop_dead_ids() afterwards; until then, walkers skip ids they cannot find.
std::unordered_map<int, Record> _kern_anim_data;
// Counts down, so the range from ANIM_FIRST_ID downwards tells record ids from instance ids and
// type indexes passed in the same argument.
int _kern_anim_id = ANIM_FIRST_ID;

// Converting a double beyond int's range is undefined, so such values become kNone, as does NaN,
// which fails both comparisons.
int target_id(double target) { return target >= -2147483648.0 && target <= 2147483647.0 ? int(target) : bw::kNone; }

// Instances a creating call reaches: the instance itself, or every instance of the type and its
// descendants in the runtime's order. Nothing for any other value.
std::vector<bw::Instance*> creation_targets(int target) {
    // Collected before anything is created, so Anim_New() can add instances without disturbing the
    // walk over the type.
    std::vector<bw::Instance*> out;
    if (target >= bw::kFirstInstanceId) {
        if (bw::Instance* i = bw::rt().find(target)) out.push_back(i);
    } else if (target > 0 && bw::TypeRegistry::get().find(target)) {
        bw::rt().each(target, [&](bw::Instance* i) { out.push_back(i); });
    }
    return out;
}

bool target_alive(int target) { return target == bw::kGlobalScope || bw::rt().find(target) != nullptr; }

// Lookup and cancel: the exact instance, or an instance whose own type is the given type.
bool record_matches(const Record& r, int target, const std::string& name) {
    // An empty name matches every variable of the target.
    if (!name.empty() && name != r.var_name) return false;
    if (target == bw::kGlobalScope) return r.target == bw::kGlobalScope;
    if (r.target == bw::kGlobalScope) return false;
    const bw::Instance* i = bw::rt().find(r.target);
    // A record whose instance is gone matches nothing; the next Anim_Step() removes it.
    if (!i) return false;
    if (target >= bw::kFirstInstanceId) return r.target == target;
    // Narrower than creation: a tween made through a parent type on a child's instance is found by
    // the instance or the child type, not by the parent.
    return target > 0 && i->object_index == target;
}

void write_target(int target, const std::string& name, double v, FieldCache& cache) {
    if (target == bw::kGlobalScope) {
        bw::Globals::get().set_value(name, v);
    } else if (bw::Instance* i = bw::rt().find(target)) {
        const bw::TypeRegistry& reg = bw::TypeRegistry::get();
        // The field lookup is kept until the instance's type or the registry's generation changes.
        // A missing field is cached as null too, so it is not searched for again at every step and
        // the write is silently dropped.
        if (cache.type != i->object_index || cache.generation != reg.generation()) {
            const bw::ObjectType* t = reg.find(i->object_index);
            cache = {t ? t->field(name) : nullptr, i->object_index, reg.generation()};
        }
        if (cache.def) cache.def->set(*i, v);
    }
}

// Cancel with skip: only a target (and field) that still exists gets the end value.
void finish_now(const Record& r) {
    const double end = r.start + r.change;
    if (r.target == bw::kGlobalScope) {
        if (bw::Globals::get().has(r.var_name)) bw::Globals::get().set_value(r.var_name, end);
    } else if (bw::Instance* i = bw::rt().find(r.target); i && i->has_field(r.var_name)) {
        i->set_field(r.var_name, end);
    }
}

void drop_dead_ids() {
    // One pass after a batch of erasures, which keeps the order of the remaining ids.
    std::erase_if(_kern_anim_list, [](int id) { return !_kern_anim_data.count(id); });
}

}  // namespace

int Anim_Init() {
    _kern_anim_list.clear();
    _kern_anim_data.clear();
    // Ids start over, so an id kept from before this call can come to name a new tween.
    _kern_anim_id = ANIM_FIRST_ID;
    return 1;
}

// Unlike Anim_Init(), leaves the id counter alone, so tweens created afterwards do not reuse old
// ids.
int Anim_Uninit() {
    _kern_anim_list.clear();
    _kern_anim_data.clear();
    return 1;
}

// Returns one id for each target reached that has the variable, or an empty list. The curve is not
// checked: with an unknown one Anim_GetValue() gives 0, so the variable stays at `start` until the
// closing step writes the end value.
std::vector<int> Anim_Create(double target, const std::string& var_name, double tween, double ease, double start,
                             double change, double duration, double delay, double arg0, double arg1) {
    std::vector<int> ids;
    if (duration < 0) return ids;
    const int t = target_id(target);
    auto add = [&](int who) {
        const int id = _kern_anim_id--;
        _kern_anim_data[id] = Record{who, var_name, tween, ease, start, change, duration, delay, arg0, arg1, 0, {}};
        _kern_anim_list.push_back(id);
        ids.push_back(id);
    };
    const std::vector<bw::Instance*> insts = creation_targets(t);
    if (!insts.empty()) {
        for (bw::Instance* i : insts)
            if (i->has_field(var_name)) add(i->id);
    } else if (t == bw::kGlobalScope && bw::Globals::get().has(var_name)) {
        add(bw::kGlobalScope);
    }
    return ids;
}

// `target` is either a record id, which cancels that one tween, or an instance, type or the global
// scope, which cancels all that match. With `skip` the variable jumps to its end value. Returns 1
// if something was cancelled.
int Anim_Destroy(double target, const std::string& var_name, bool skip) {
    const int t = target_id(target);
    if (t <= ANIM_FIRST_ID) {
        auto it = _kern_anim_data.find(t);
        if (it == _kern_anim_data.end() || !(var_name.empty() || var_name == it->second.var_name)) return 0;
        if (skip) finish_now(it->second);
        _kern_anim_data.erase(it);
        drop_dead_ids();
        return 1;
    }
    if (t != bw::kGlobalScope && !bw::instance_exists(t)) return 0;
    bool any = false;
    // Walk a copy: a field setter run by skip could start or cancel other tweens.
    const std::vector<int> ids = _kern_anim_list;
    for (int id : ids) {
        // Looked up again each round, because a setter run by an earlier finish_now() may have
        // removed the record.
        auto it = _kern_anim_data.find(id);
        if (it == _kern_anim_data.end() || !record_matches(it->second, t, var_name)) continue;
        // Copied and erased before the end value is written, so a setter that touches the table
        // can neither invalidate the data in use nor find this tween again.
        const Record r = it->second;
        _kern_anim_data.erase(it);
        if (skip) finish_now(r);
        any = true;
    }
    if (any) drop_dead_ids();
    return any ? 1 : 0;
}

int Anim_IsExists(double target, const std::string& var_name) {
    const int t = target_id(target);
    // Same reading of the argument as in Anim_Destroy(): at or below ANIM_FIRST_ID it is a record
    // id.
    if (t <= ANIM_FIRST_ID) {
        auto it = _kern_anim_data.find(t);
        return it != _kern_anim_data.end() && (var_name.empty() || var_name == it->second.var_name) ? 1 : 0;
    }
    if (t != bw::kGlobalScope && !bw::instance_exists(t)) return 0;
    for (int id : _kern_anim_list)
        if (auto it = _kern_anim_data.find(id); it != _kern_anim_data.end() && record_matches(it->second, t, var_name))
            return 1;
    return 0;
}

double Anim_GetValue(double tween, double ease, double t, double arg0, double arg1) {
    // Works on a unit change over a unit time, so `t` is a fraction. For elastic curves the
    // amplitude is therefore relative to the change and the period to the duration, while
    // kern_anim passes them in real units and steps.
    return anim_curve(tween, ease, t, 0, 1, 1, arg0, arg1);
}

int Anim_Step() {
    // Only the records alive at the start are visited; ids removed on the way are skipped.
    static std::vector<int> ids;  // reused: stepping allocates nothing once it has grown
    ids.assign(_kern_anim_list.begin(), _kern_anim_list.end());
    bool removed = false;
    for (int id : ids) {
        auto it = _kern_anim_data.find(id);
        if (it == _kern_anim_data.end()) continue;
        Record& r = it->second;
        if (!target_alive(r.target)) {
            _kern_anim_data.erase(it);
            removed = true;
        } else if (r.delay > 0) {
            // A waiting step writes nothing. With delay 1 and duration 2, the first call waits,
            // the second writes the curve at 1/2, the third at 2/2, and the fourth writes the end
            // value and removes the record. A duration of 0 goes straight to the end value.
            r.delay -= 1;
        } else if (r.time < r.duration) {
            r.time += 1;
            const double v = r.start + r.change * Anim_GetValue(r.tween, r.ease, r.time / r.duration, r.arg0, r.arg1);
            write_target(r.target, r.var_name, v, r.field);
        } else {
            // Taken out before the erase, which destroys `r`. Writing last means a setter that
            // runs code finds the tween already gone.
            const int target = r.target;
            const double end = r.start + r.change;
            FieldCache field = r.field;
            std::string name = std::move(r.var_name);
            _kern_anim_data.erase(it);
            removed = true;
            write_target(target, name, end, field);
        }
    }
    if (removed) drop_dead_ids();
    return 1;
}

std::vector<int> Anim_New(double target, const std::string& var_name, double tween, double ease, double start,
                          double change, double duration, double delay, double arg0, double arg1) {
    std::vector<int> out;
    const int tw = as_id(tween), es = as_id(ease);
    // Checked up front, so no instance is made for a curve that anim_curve() would answer with 0.
    const bool curve_ok = tw == ANIM_TWEEN_LINEAR ||
                          (tw >= 0 && tw <= ANIM_TWEEN_BOUNCE && es >= ANIM_EASE_IN && es <= ANIM_EASE_IN_OUT);
    // Written as a negation so that a NaN duration is refused too.
    if (!(duration >= 0) || !curve_ok) return out;
    auto make = [&](int who) {
        kern_anim* a = bw::instance_create<kern_anim>(0, 0, 0);
        a->_inst = who;
        a->_var_name = var_name;
        a->_tween = tween;
        a->_ease = ease;
        a->_start = start;
        a->_change = change;
        // on_step() counts in whole steps, so 2.5 becomes 3.
        a->_duration = std::round(duration);
        a->_delay = std::round(delay);
        // The fields are numbered one higher than the parameters; on_user() passes them on in the
        // same order.
        a->_arg1 = arg0;
        a->_arg2 = arg1;
        out.push_back(a->id);
    };
    const int t = target_id(target);
    const std::vector<bw::Instance*> insts = creation_targets(t);
    if (!insts.empty()) {
        for (bw::Instance* i : insts)
            if (i->has_field(var_name)) make(i->id);
    } else if (t == bw::kGlobalScope && bw::Globals::get().has(var_name)) {
        make(bw::kGlobalScope);
    }
    return out;
}

// The id is converted at each write, so a change to `_inst` takes effect at once; the cache
// notices a different type by itself.
void kern_anim::write(double v) { write_target(target_id(_inst), _var_name, v, _field); }

// With duration 3 the first two steps write the curve at 1 and 2, and the third writes the end
// value and destroys the instance. That is one step sooner than a record from Anim_Create(), which
// needs a further call to close.
void kern_anim::on_step() {
    if (!target_alive(target_id(_inst))) {
        bw::instance_destroy(this);
        return;
    }
    if (_delay > 0) {
        _delay -= 1;
        return;
    }
    _time += 1;
    if (_time < _duration) {
        on_user(0);
    } else {
        write(_start + _change);
        bw::instance_destroy(this);
    }
}

// Writes the value for the current `_time` without advancing it; other hooks do nothing.
void kern_anim::on_user(int hook) {
    if (hook == 0) write(anim_curve(_tween, _ease, _time, _start, _change, _duration, _arg1, _arg2));
}

BW_SCRIPT(Anim_Init);
BW_SCRIPT(Anim_Uninit);
BW_SCRIPT(Anim_Step);
BW_SCRIPT(Anim_Destroy);
BW_SCRIPT(Anim_IsExists);
BW_SCRIPT(Anim_GetValue);
// A script value holds no array: the scripted forms answer the first new id.
BW_SCRIPT_FN(Anim_Create, [](std::span<const bw::value> a) -> bw::value {
    // Missing arguments read as 0, so a script may leave out the delay and the curve's extra
    // arguments, and the back and elastic curves then use their defaults.
    auto n = [&](size_t i) { return i < a.size() ? a[i].num() : 0.0; };
    const std::string name = a.size() > 1 ? (a[1].is_string() ? a[1].str() : a[1].to_string()) : "";
    const std::vector<int> ids = Anim_Create(n(0), name, n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9));
    // -1 tells the script that no tween was made. When a type reached several instances, only the
    // first id is handed back, though all the tweens run.
    return ids.empty() ? bw::value(-1) : bw::value(ids.front());
});
BW_SCRIPT_FN(Anim_New, [](std::span<const bw::value> a) -> bw::value {
    auto n = [&](size_t i) { return i < a.size() ? a[i].num() : 0.0; };
    const std::string name = a.size() > 1 ? (a[1].is_string() ? a[1].str() : a[1].to_string()) : "";
    const std::vector<int> ids = Anim_New(n(0), name, n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9));
    // The result is an instance id here, so kNoone stands for no result.
    return ids.empty() ? bw::value(bw::kNoone) : bw::value(ids.front());
});
