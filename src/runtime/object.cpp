#include "runtime/object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// FNV-1a folded into 1..99999: below the instance id space, never 0 (0 reads as an empty slot).
int stable_id(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) { h ^= c; h *= 16777619u; }
    return int(h % 99999u) + 1;
}

template <class M> FieldDef member(M Instance::*m) {
    FieldDef d;
    d.get = [m](const Instance& i) -> value {
        if constexpr (std::is_same_v<M, bool>) return value(bool(i.*m));
        else return value(double(i.*m));
    };
    d.set = [m](Instance& i, const value& v) {
        if constexpr (std::is_same_v<M, bool>) i.*m = v.num() > 0.5;
        else i.*m = M(v.num());
    };
    return d;
}

FieldDef accessor(double (Instance::*get)() const, void (Instance::*set)(double)) {
    return {[get](const Instance& i) { return value((i.*get)()); },
            [set](Instance& i, const value& v) { (i.*set)(v.num()); }};
}

const std::unordered_map<std::string, FieldDef>& builtin_fields() {
    static const std::unordered_map<std::string, FieldDef> table = [] {
        std::unordered_map<std::string, FieldDef> t;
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
        t["speed"] = accessor(&Instance::speed, &Instance::set_speed);
        t["direction"] = accessor(&Instance::direction, &Instance::set_direction);
        t["hspeed"] = accessor(&Instance::hspeed, &Instance::set_hspeed);
        t["vspeed"] = accessor(&Instance::vspeed, &Instance::set_vspeed);
        t["id"] = {[](const Instance& i) { return value(i.id); }, {}};
        t["object_index"] = {[](const Instance& i) { return value(i.object_index); }, {}};
        t["image_number"] = {[](const Instance& i) { return value(i.image_number()); }, {}};
        for (int k = 0; k < kTimers; ++k) {
            t["alarm" + std::to_string(k)] = {[k](const Instance& i) { return value(i.alarm[size_t(k)]); },
                                              [k](Instance& i, const value& v) { i.alarm[size_t(k)] = int(v.num()); }};
        }
        return t;
    }();
    return table;
}

}  // namespace

TypeRegistry& TypeRegistry::get() {
    static TypeRegistry r;
    return r;
}

void TypeRegistry::add(ObjectType t) {
    pending_.push_back(std::move(t));
    done_ = false;
}

void TypeRegistry::finalize() {
    if (done_) return;
    std::sort(pending_.begin(), pending_.end(), [](const ObjectType& a, const ObjectType& b) { return a.name < b.name; });
    for (ObjectType& t : pending_) {
        if (by_name_.count(t.name)) continue;
        int id = stable_id(t.name);
        while (by_id_.count(id)) id = id % 99999 + 1;
        t.id = id;
        by_name_[t.name] = id;
        by_cls_.emplace(t.cls, id);
        order_.push_back(id);
        by_id_.emplace(id, std::move(t));
    }
    pending_.clear();
    for (auto& [id, t] : by_id_) {
        t.parent = kNone;
        if (t.parent_cls != std::type_index(typeid(void))) {
            auto it = by_cls_.find(t.parent_cls);
            if (it != by_cls_.end()) t.parent = it->second;
        }
        t.family.clear();
    }
    for (auto& [id, t] : by_id_) {
        // Fields: built-ins, then ancestors from the root down, then own (a child may shadow).
        t.fields = builtin_fields();
        std::vector<const ObjectType*> chain;
        for (const ObjectType* p = &t; p; p = p->parent == kNone ? nullptr : &by_id_.at(p->parent)) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& [n, d] : (*it)->own_fields) t.fields[n] = d;
        for (const ObjectType* p : chain) by_id_.at(p->id).family.push_back(id);
    }
    for (auto& [id, t] : by_id_) std::sort(t.family.begin(), t.family.end());
    done_ = true;
}

const ObjectType* TypeRegistry::find(int id) const {
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : &it->second;
}

const ObjectType* TypeRegistry::find(std::string_view name) const {
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : find(it->second);
}

int TypeRegistry::id_of(std::type_index cls) const {
    if (!done_) const_cast<TypeRegistry*>(this)->finalize();
    auto it = by_cls_.find(cls);
    return it == by_cls_.end() ? kNone : it->second;
}

bool TypeRegistry::is_family(int type, int base) const {
    for (const ObjectType* t = find(type); t; t = find(t->parent))
        if (t->id == base) return true;
    return false;
}

// ---- Instance ----

void Instance::update_polar() {
    speed_ = std::hypot(hspeed_, vspeed_);
    if (hspeed_ != 0 || vspeed_ != 0) {
        double d = std::atan2(-vspeed_, hspeed_) * 180.0 / kPi;
        if (d < 0) d += 360.0;
        direction_ = d;
    }
}

void Instance::set_speed(double s) {
    speed_ = s;
    double r = direction_ * kPi / 180.0;
    hspeed_ = s * std::cos(r);
    vspeed_ = -s * std::sin(r);
}

void Instance::set_direction(double d) {
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    direction_ = d;
    set_speed(speed_);
}

void Instance::set_hspeed(double h) { hspeed_ = h; update_polar(); }
void Instance::set_vspeed(double v) { vspeed_ = v; update_polar(); }

bool Instance::get_field(std::string_view name, value& out) const {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    if (!t) return false;
    auto it = t->fields.find(std::string(name));
    if (it == t->fields.end()) return false;
    out = it->second.get(*this);
    return true;
}

bool Instance::set_field(std::string_view name, const value& v) {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    if (!t) return false;
    auto it = t->fields.find(std::string(name));
    if (it == t->fields.end() || !it->second.set) return false;
    it->second.set(*this, v);
    return true;
}

bool Instance::has_field(std::string_view name) const {
    const ObjectType* t = TypeRegistry::get().find(object_index);
    return t && t->fields.count(std::string(name));
}

}  // namespace bw
