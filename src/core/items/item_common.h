#pragma once
// Helpers shared by the item, phone and box containers and the item types.
#include <cmath>
#include <string>

#include "core/flag.h"
#include "runtime/api.h"

namespace bw_core {

// An existing type that is `base` itself or has `base` as its root ancestor.
bool in_family(double type, int base);
// Moves the valid entries of flag slots first..first+count-1 to the front, in order.
void pack(int first, int count, bool (*valid)(double));
int count_valid(int first, int count, bool (*valid)(double));
// A typer `define` command setting a text macro to a string.
std::string define_macro(const std::string& macro, const std::string& text);
// The last line of a healing text: measured against a 150 HP maximum, before healing.
std::string heal_line(double hp_before, double heal, const std::string& restored, const std::string& maxed);
// A healing item's whole text: "<key>.use", then "<key>.use.healed" or "<key>.use.full".
std::string heal_text(const std::string& key, double hp_before, double heal);

// Eight packed static flag slots from `first` holding types of T's family: the inventory, the
// phones. A type is asked for its name, or runs a hook, on a temporary instance that knows its slot.
template <class T> struct SlotList {
    static constexpr int kSlots = 8;
    int first;
    double T::*slot_field;

    static bool valid(double type) { return in_family(type, bw::type_id<T>()); }
    static bool slot_valid(double slot) { return slot >= 0 && slot <= kSlots - 1 && slot == std::floor(slot); }
    double get(double slot) const {
        return slot_valid(slot) ? Flag_Get(FLAG_TYPE_STATIC, first + slot, -1).num() : -1;
    }
    int set(double slot, double type) const {
        if (!slot_valid(slot) || (type != -1 && !valid(type))) return 0;
        Flag_Set(FLAG_TYPE_STATIC, first + slot, type);
        update();
        return 1;
    }
    int update() const {
        pack(first, kSlots, &SlotList::valid);
        return 1;
    }
    double number() const { return count_valid(first, kSlots, &SlotList::valid); }
    int add(double type) const {
        const double n = number();
        if (n >= kSlots) return 0;
        set(n, type);
        return 1;
    }
    int remove(double slot) const { return slot_valid(slot) && valid(get(slot)) ? set(slot, -1) : 0; }
    std::string name(double type) const {
        if (!valid(type)) return "";
        auto* i = static_cast<T*>(bw::rt().create(int(type), 0, 0, 0));
        if (!i) return "";
        std::string n = i->_name;
        bw::instance_destroy(i);
        return n;
    }
    int call_event(double type, double hook, double slot) const {
        if (!valid(type) || (slot != -1 && !slot_valid(slot))) return 0;
        auto* i = static_cast<T*>(bw::rt().create(int(type), 0, 0, 0));
        if (!i) return 0;
        i->*slot_field = slot;
        if (i->alive()) i->on_user(int(hook));
        return 1;
    }
};

}  // namespace bw_core
