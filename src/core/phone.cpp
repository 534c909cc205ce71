/*
 * Keeps up to eight phone contacts as object type ids in static flags, with -1 for an empty slot.
 * Phone_Set checks a write and then has the list packed, because Phone_Add uses the number of
 * valid contacts as the index of the next slot. Names and calls come from a short-lived instance:
 * Phone_GetName destroys its own, while Phone_CallEvent leaves that to the contact's on_user.
 */
#include "core/phone.h"

#include <cmath>

#include "core/flag.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/scripts.h"

BW_REGISTER(phone, bw::Instance) { f.add("_phone_slot", &phone::_phone_slot).add("_name", &phone::_name); }
BW_REGISTER(phone_belna, phone) {}

namespace {
bool valid_phone(double t) { return Phone_IsValid(t); }
}  // namespace

void phone::on_user(int) { bw::instance_destroy(this); }

void phone_belna::on_create() {
    phone::on_create();
    _name = Lang_GetString("phone.belna.name");
}

void phone_belna::on_user(int hook) {
    if (hook == PHONE_EVENT_CALL) {
        bw::play_sound("snd_phone_call");
        // Three pages in one: each waits for confirm, then wipes the box.
        Dialog_Add(Lang_GetString("phone.belna.call"));
        Dialog_Start();
    }
    // Comes last because the base destroys this instance, whatever the hook was.
    phone::on_user(hook);
}

bool Phone_IsValid(double type) { return bw_core::in_family(type, bw::type_id<phone>()); }
// 2.5 fails the floor test, and NaN fails the comparisons.
bool Phone_IsSlotValid(double slot) { return slot >= 0 && slot <= 7 && slot == std::floor(slot); }

double Phone_Get(double slot) {
    if (!Phone_IsSlotValid(slot)) return -1;
    return Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_PHONE + slot, -1).num();
}

int Phone_Set(double slot, double type) {
    if (!Phone_IsSlotValid(slot) || (type != -1 && !Phone_IsValid(type))) return 0;
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_PHONE + slot, type);
    Phone_Update();
    return 1;
}

int Phone_Update() {
    bw_core::pack(FLAG_STATIC_PHONE, 8, valid_phone);
    return 1;
}

double Phone_GetNumber() { return bw_core::count_valid(FLAG_STATIC_PHONE, 8, valid_phone); }

int Phone_Add(double type) {
    // With three contacts in slots 0 to 2 the new one goes to slot 3.
    const double n = Phone_GetNumber();
    if (n >= 8) return 0;
    Phone_Set(n, type);
    return 1;
}

int Phone_Remove(double slot) {
    if (!Phone_IsSlotValid(slot) || !Phone_IsValid(Phone_Get(slot))) return 0;
    return Phone_Set(slot, -1);
}

std::string Phone_GetName(double type) {
    if (!Phone_IsValid(type)) return "";
    auto* p = static_cast<phone*>(bw::rt().create(int(type), 0, 0, 0));
    if (!p) return "";
    // Copied out before the instance that owns the string is destroyed.
    std::string name = p->_name;
    bw::instance_destroy(p);
    return name;
}

int Phone_CallEvent(double type, double hook, double slot) {
    if (!Phone_IsValid(type) || (slot != -1 && !Phone_IsSlotValid(slot))) return 0;
    auto* p = static_cast<phone*>(bw::rt().create(int(type), 0, 0, 0));
    if (!p) return 0;
    p->_phone_slot = slot;
    // Creation may leave the instance dead; the hook is then skipped, yet 1 is returned.
    if (p->alive()) p->on_user(int(hook));
    return 1;
}

BW_SCRIPT(Phone_IsValid);
BW_SCRIPT(Phone_IsSlotValid);
BW_SCRIPT(Phone_Get);
BW_SCRIPT(Phone_Set);
BW_SCRIPT(Phone_Update);
BW_SCRIPT(Phone_GetNumber);
BW_SCRIPT(Phone_Add);
BW_SCRIPT(Phone_Remove);
BW_SCRIPT(Phone_GetName);
// Wrapped by hand so that an omitted slot becomes -1, a call tied to no slot.
BW_SCRIPT_FN(Phone_CallEvent, [](std::span<const bw::value> a) -> bw::value {
    auto arg = [&](size_t i, double d) { return i < a.size() ? a[i].num() : d; };
    return Phone_CallEvent(arg(0, 0), arg(1, 0), arg(2, -1));
});
