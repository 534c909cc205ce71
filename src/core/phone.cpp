/*
 * Defines the phone types and the public phone functions, which forward to one slot list over
 * static flags. Calling an event makes a temporary phone instance, gives it its slot and runs its
 * hook, which ends by destroying it. The same functions are then exposed to scripts.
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

void phone::on_user(int) { bw::instance_destroy(this); }

void phone_belna::on_create() {
    phone::on_create();
    _name = Lang_GetString("phone.belna.name");
}

// Hooks other than the call do nothing but destroy the instance.
void phone_belna::on_user(int hook) {
    if (hook == PHONE_EVENT_CALL) {
        bw::play_sound("snd_phone_call");
        // Three pages in one: each waits for confirm, then wipes the box.
        Dialog_Add(Lang_GetString("phone.belna.call"));
        Dialog_Start();
    }
    // Must stay last, since the base handler destroys this instance.
    phone::on_user(hook);
}

namespace {
// Can be const because it holds only the first flag's index and the slot field; the phones
// themselves live in the flags.
const bw_core::SlotList<phone> kPhones{FLAG_STATIC_PHONE, &phone::_phone_slot};
}  // namespace

bool Phone_IsValid(double type) { return kPhones.valid(type); }
bool Phone_IsSlotValid(double slot) { return kPhones.slot_valid(slot); }
double Phone_Get(double slot) { return kPhones.get(slot); }
int Phone_Set(double slot, double type) { return kPhones.set(slot, type); }
int Phone_Update() { return kPhones.update(); }
double Phone_GetNumber() { return kPhones.number(); }
int Phone_Add(double type) { return kPhones.add(type); }
int Phone_Remove(double slot) { return kPhones.remove(slot); }
std::string Phone_GetName(double type) { return kPhones.name(type); }
int Phone_CallEvent(double type, double hook, double slot) { return kPhones.call_event(type, hook, slot); }

BW_SCRIPT(Phone_IsValid);
BW_SCRIPT(Phone_IsSlotValid);
BW_SCRIPT(Phone_Get);
BW_SCRIPT(Phone_Set);
BW_SCRIPT(Phone_Update);
BW_SCRIPT(Phone_GetNumber);
BW_SCRIPT(Phone_Add);
BW_SCRIPT(Phone_Remove);
BW_SCRIPT(Phone_GetName);
// Arguments left out get defaults; a slot of -1 means no slot, which call_event accepts.
BW_SCRIPT_FN(Phone_CallEvent, [](std::span<const bw::value> a) -> bw::value {
    auto arg = [&](size_t i, double d) { return i < a.size() ? a[i].num() : d; };
    return Phone_CallEvent(arg(0, 0), arg(1, 0), arg(2, -1));
});
