/*
 * Keeps two name tables, one of callable procedures and one of game variables, each owned by a
 * function-local static, so a registration made during static start-up finds its table already
 * built. Procedures gather in a pending list and are sorted into the lookup table by the first
 * lookup after an add. Globals are looked up among the registered C++ variables first, then among
 * those created by name at run time.
 */
#include "runtime/scripts.h"

#include <algorithm>

namespace bw {

ScriptRegistry& ScriptRegistry::get() {
    static ScriptRegistry r;
    return r;
}

void ScriptRegistry::add(std::string name, ScriptFn fn) {
    pending_.push_back({-1, std::move(name), std::move(fn)});
    indexed_ = false;
}

// Rebuilds the table when something was added. Earlier entries stand before new ones and the
// stable sort keeps that order among equal names, so the first registration of a name wins. An id
// is a position in name order: adding "a" after "b" was indexed moves "b" from 0 to 1, so ids and
// Script pointers hold only until a later add is indexed.
void ScriptRegistry::index() const {
    if (indexed_) return;
    auto& self = const_cast<ScriptRegistry&>(*this);
    for (Script& s : self.pending_) scripts_.push_back(std::move(s));
    self.pending_.clear();
    std::stable_sort(scripts_.begin(), scripts_.end(), [](const Script& a, const Script& b) { return a.name < b.name; });
    scripts_.erase(std::unique(scripts_.begin(), scripts_.end(), [](const Script& a, const Script& b) { return a.name == b.name; }),
                   scripts_.end());
    by_name_.clear();
    for (size_t i = 0; i < scripts_.size(); ++i) {
        scripts_[i].id = int(i);
        by_name_[scripts_[i].name] = int(i);
    }
    indexed_ = true;
}

const Script* ScriptRegistry::find(std::string_view name) const {
    index();
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : &scripts_[size_t(it->second)];
}

const Script* ScriptRegistry::find(int id) const {
    index();
    return id >= 0 && size_t(id) < scripts_.size() ? &scripts_[size_t(id)] : nullptr;
}

bool ScriptRegistry::call(std::string_view name, std::span<const value> args, value& result) const {
    const Script* s = find(name);
    if (!s) return false;
    result = s->fn(args);
    return true;
}

Globals& Globals::get() {
    static Globals g;
    return g;
}

void Globals::add(std::string name, double* p, double init) {
    *p = init;
    slots_[std::move(name)] = Slot{p, nullptr, value(init)};
}

void Globals::add(std::string name, std::string* p, std::string init) {
    *p = init;
    slots_[std::move(name)] = Slot{nullptr, p, value(std::move(init))};
}

bool Globals::has(std::string_view name) const {
    std::string n(name);
    return slots_.count(n) || dynamic_.count(n);
}

value Globals::get_value(std::string_view name, const value& fallback) const {
    std::string n(name);
    if (auto it = slots_.find(n); it != slots_.end())
        return it->second.num ? value(*it->second.num) : value(*it->second.str);
    if (auto it = dynamic_.find(n); it != dynamic_.end()) return it->second;
    return fallback;
}

// A registered global keeps its kind: a string written to a numeric one stores 0, as num() does
// not parse, and 2.5 written to a string one stores "2.50".
void Globals::set_value(std::string_view name, const value& v) {
    std::string n(name);
    if (auto it = slots_.find(n); it != slots_.end()) {
        if (it->second.num) *it->second.num = v.num();
        else *it->second.str = v.is_string() ? v.str() : v.to_string();
        return;
    }
    dynamic_[n] = v;
}

void Globals::reset() {
    for (auto& [n, s] : slots_) {
        if (s.num) *s.num = s.init.num();
        else *s.str = s.init.str();
    }
    // Dynamic globals have no start value to return to, so they cease to exist and has() turns
    // false for them.
    dynamic_.clear();
}

}  // namespace bw
