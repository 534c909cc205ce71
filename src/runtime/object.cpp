/*
 * Gives instances fields that can be read and written by name, and keeps the registry of object
 * types behind them. Types are queued as they are added and processed together at the first
 * lookup, which assigns ids, links parents and merges inherited fields. A field access goes from
 * the instance's object_index to its type, then to a field description, which reaches the data by
 * byte offset or through a getter and setter. The motion setters keep the polar and the cartesian
 * form of the velocity in step.
 */
#include "runtime/object.h"
#include "runtime/angles.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace bw {

namespace {


// A 32-bit xor-multiply hash of the name, folded into 1..99999: below the instance id space, never 0
// (0 reads as an empty slot).
int stable_id(const std::string& name) {
    // Unsigned arithmetic wraps by definition, so the result depends on the name alone and is the
    // same on every run. The remainder is 0..99998, and adding 1 shifts it to 1..99999.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) { h ^= c; h *= 16777619u; }
    return int(h % 99999u) + 1;
}

// Copies the bytes of a pointer to member and reads them as an offset. This relies on the compiler
// storing such pointers as plain byte offsets; the assertion stops the build where the sizes
// differ.
template <class M> std::ptrdiff_t offset_in_instance(M Instance::*m) {
    std::ptrdiff_t off = 0;
    static_assert(sizeof(m) == sizeof(off));
    std::memcpy(&off, &m, sizeof off);
    return off;
}

// Whatever is neither bool nor int is described as Double, so a member of another type needs its
// kind set by the caller.
template <class M> FieldDef member(M Instance::*m, bool read_only = false) {
    FieldDef d;
    if constexpr (std::is_same_v<M, bool>) d.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<M, int>) d.kind = FieldKind::Int;
    else d.kind = FieldKind::Double;
    d.offset = offset_in_instance(m);
    d.read_only = read_only;
    return d;
}

// Built once, on the first call, and shared by all types.
const FieldTable& builtin_fields() {
    static const FieldTable table = [] {
        FieldTable t;
        t["x"] = member(&Instance::x);
        t["y"] = member(&Instance::y);
        t["xstart"] = member(&Instance::xstart);
        t["ystart"] = member(&Instance::ystart);
        t["xprevious"] = member(&Instance::xprevious);
        t["yprevious"] = member(&Instance::yprevious);
        t["depth"] = member(&Instance::depth);
        t["visible"] = member(&Instance::visible);
        t["persistent"] = member(&Instance::persistent);
        t["sprite_index"] = member(&Instance::sprite_index);
        t["mask_index"] = member(&Instance::mask_index);
        t["image_index"] = member(&Instance::image_index);
        t["image_speed"] = member(&Instance::image_speed);
        t["image_xscale"] = member(&Instance::image_xscale);
        t["image_yscale"] = member(&Instance::image_yscale);
        t["image_angle"] = member(&Instance::image_angle);
        t["image_blend"] = member(&Instance::image_blend);
        t["image_alpha"] = member(&Instance::image_alpha);
        t["gravity"] = member(&Instance::gravity);
        t["gravity_direction"] = member(&Instance::gravity_direction);
        t["friction"] = member(&Instance::friction);
        // Speed and direction move together with hspeed and vspeed, so they go through their setters.
        t["speed"] = FieldDef::custom([](const Instance& i) { return value(i.speed()); },
                                      [](Instance& i, const value& v) { i.set_speed(v.num()); });
        t["direction"] = FieldDef::custom([](const Instance& i) { return value(i.direction()); },
                                          [](Instance& i, const value& v) { i.set_direction(v.num()); });
        t["hspeed"] = FieldDef::custom([](const Instance& i) { return value(i.hspeed()); },
                                       [](Instance& i, const value& v) { i.set_hspeed(v.num()); });
        t["vspeed"] = FieldDef::custom([](const Instance& i) { return value(i.vspeed()); },
                                       [](Instance& i, const value& v) { i.set_vspeed(v.num()); });
        t["id"] = member(&Instance::id, true);
        t["object_index"] = member(&Instance::object_index, true);
        // No setter is given, so a set leaves the instance unchanged.
        t["image_number"] = FieldDef::custom([](const Instance& i) { return value(i.image_number()); });
        // The alarms are an array, which member would describe as Double, so the kind is corrected
        // before the description is copied for each timer. Entry k lies k ints further on: with
        // 4-byte ints, alarm2 is 8 bytes past alarm0.
        FieldDef alarm = member(&Instance::alarm);
        alarm.kind = FieldKind::Int;
        for (int k = 0; k < kTimers; ++k) {
            FieldDef d = alarm;
            d.offset += std::ptrdiff_t(size_t(k) * sizeof(int));
            t["alarm" + std::to_string(k)] = d;
        }
        return t;
    }();
    return table;
}

// M must be the type really stored at that offset; nothing checks it here, so the field's kind has
// to be right.
template <class M> const M& at(const Instance& i, std::ptrdiff_t off) {
    return *reinterpret_cast<const M*>(reinterpret_cast<const unsigned char*>(&i) + off);
}
template <class M> M& at(Instance& i, std::ptrdiff_t off) {
    return *reinterpret_cast<M*>(reinterpret_cast<unsigned char*>(&i) + off);
}

}  // namespace

value FieldDef::get(const Instance& i) const {
    switch (kind) {
    case FieldKind::Double: return at<double>(i, offset);
    case FieldKind::Int: return at<int>(i, offset);
    case FieldKind::Bool: return at<bool>(i, offset);
    case FieldKind::String: return at<std::string>(i, offset);
    case FieldKind::Value: return at<value>(i, offset);
    case FieldKind::Custom: return get_fn ? get_fn(i) : value();
    }
    return value();
}

// A read-only field ignores the write silently. Int fields drop the fraction, so 2.9 becomes 2 and
// -2.9 becomes -2; Bool fields turn true only above 0.5; String fields convert other values to
// text.
void FieldDef::set(Instance& i, const value& v) const {
    if (read_only) return;
    switch (kind) {
    case FieldKind::Double: at<double>(i, offset) = v.num(); break;
    case FieldKind::Int: at<int>(i, offset) = int(v.num()); break;
    case FieldKind::Bool: at<bool>(i, offset) = v.num() > 0.5; break;
    case FieldKind::String: at<std::string>(i, offset) = v.is_string() ? v.str() : v.to_string(); break;
    case FieldKind::Value: at<value>(i, offset) = v; break;
    case FieldKind::Custom: if (set_fn) set_fn(i, v); break;
    }
}

// The type's merged fields are searched before the built-ins, so a declared field hides a built-in
// of the same name. The pointer leads into those tables, and finalize rebuilds the type's own, so
// don't keep it across a registration.
const FieldDef* ObjectType::field(std::string_view name) const {
    auto it = fields.find(name);
    if (it != fields.end()) return &it->second;
    const FieldTable& b = builtin_fields();
    auto bi = b.find(name);
    return bi == b.end() ? nullptr : &bi->second;
}

TypeRegistry& TypeRegistry::get() {
    static TypeRegistry r;
    return r;
}

// Only queues the type; clearing done_ makes the next lookup run finalize.
void TypeRegistry::add(ObjectType t) {
    pending_.push_back(std::move(t));
    done_ = false;
}

void TypeRegistry::finalize() {
    if (done_) return;
    // Sorting by name makes the outcome of id collisions independent of the order in which this
    // batch was registered.
    std::sort(pending_.begin(), pending_.end(), [](const ObjectType& a, const ObjectType& b) { return a.name < b.name; });
    for (ObjectType& t : pending_) {
        // One name, one type: a second registration is a copy-paste slip, not a feature.
        assert(!by_name_.count(t.name) && "an object type is registered twice");
        if (by_name_.count(t.name)) continue;
        // A taken id moves on to the next free one, wrapping from 99999 to 1.
        int id = stable_id(t.name);
        while (by_id_.count(id)) id = id % 99999 + 1;
        t.id = id;
        by_name_[t.name] = id;
        by_cls_.emplace(t.cls, id);
        order_.push_back(id);
        // The move comes last because the lines above still read the type's name and class.
        by_id_.emplace(id, std::move(t));
    }
    pending_.clear();
    // Parents are linked for all types before any chain is walked, since a parent may come later
    // in the map than its child. A parent class of void marks a root. Types from earlier batches
    // are redone as well, so their families take in new descendants.
    for (auto& [id, t] : by_id_) {
        t.parent = kNone;
        if (t.parent_cls != std::type_index(typeid(void))) {
            auto it = by_cls_.find(t.parent_cls);
            assert(it != by_cls_.end() && "an object type's parent class is not registered");
            if (it != by_cls_.end()) t.parent = it->second;
        }
        t.family.clear();
    }
    for (auto& [id, t] : by_id_) {
        // Fields: built-ins, then ancestors from the root down, then own (a child may shadow).
        t.fields.clear();
        // Runs from the type itself up to its root; walking it backwards lets a child's field
        // overwrite its ancestor's.
        std::vector<const ObjectType*> chain;
        for (const ObjectType* p = &t; p; p = p->parent == kNone ? nullptr : &by_id_.at(p->parent)) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& [n, d] : (*it)->own_fields) t.fields[n] = d;
        // Each type adds its id to itself and to all its ancestors, so a root with a child and a
        // grandchild ends up with three ids in its family.
        for (const ObjectType* p : chain) by_id_.at(p->id).family.push_back(id);
    }
    for (auto& [id, t] : by_id_) std::sort(t.family.begin(), t.family.end());
    // Tells holders of cached ids, such as TypeName, to look them up again.
    ++generation_;
    done_ = true;
}

const ObjectType* TypeRegistry::find(int id) const {
    // Lookups are const but may have to process queued types first, hence the cast.
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : &it->second;
}

const ObjectType* TypeRegistry::find(std::string_view name) const {
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : find(it->second);
}

int TypeRegistry::id_of(std::type_index cls) const {
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_cls_.find(cls);
    return it == by_cls_.end() ? kNone : it->second;
}

// A type belongs to its own family. The walk climbs through the parents and ends when find returns
// null, so an unknown type gives false.
bool TypeRegistry::is_family(int type, int base) const {
    for (const ObjectType* t = find(type); t; t = find(t->parent))
        if (t->id == base) return true;
    return false;
}

// ---- Instance ----

void Instance::update_polar() {
    speed_ = std::hypot(hspeed_, vspeed_);
    // At a standstill the old direction is kept, so a later set_speed moves the instance the way
    // it last faced.
    if (hspeed_ != 0 || vspeed_ != 0) {
        direction_ = point_direction(0, 0, hspeed_, vspeed_);
    }
}

// The vertical part is negated because y grows downwards: speed 4 at direction 90 gives a vspeed
// of -4, which is up. A negative speed is stored as it is and moves the instance backwards.
void Instance::set_speed(double s) {
    speed_ = s;
    double r = deg_to_rad(direction_);
    hspeed_ = s * std::cos(r);
    vspeed_ = -s * std::sin(r);
}

void Instance::set_direction(double d) {
    // fmod keeps the sign of its input, hence the correction: -90 becomes 270, and 450 becomes 90.
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    direction_ = d;
    // Rebuilds hspeed and vspeed for the new angle at the same speed.
    set_speed(speed_);
}

void Instance::set_hspeed(double h) { hspeed_ = h; update_polar(); }
void Instance::set_vspeed(double v) { vspeed_ = v; update_polar(); }

// False means the type or the field is unknown, and out is then left as it was.
bool Instance::get_field(std::string_view name, value& out) const {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    const FieldDef* d = t ? t->field(name) : nullptr;
    if (!d) return false;
    out = d->get(*this);
    return true;
}

bool Instance::set_field(std::string_view name, const value& v) {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    const FieldDef* d = t ? t->field(name) : nullptr;
    // Read-only fields are reported as false here, whereas FieldDef::set would ignore the write
    // without telling the caller.
    if (!d || !d->writable()) return false;
    d->set(*this, v);
    return true;
}

// Built-in fields count too, and so do read-only ones, so true does not promise that set_field
// will succeed.
bool Instance::has_field(std::string_view name) const {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    return t && t->field(name);
}

}  // namespace bw
