/*
 * Runs the player's carried items: what happens when one is used up, equipped or dropped, and the
 * script calls that read and change the inventory. The inventory functions forward to one shared
 * slot list, while the equipped weapon and armor sit in two static flags of their own. An item
 * object acts on the inventory through its _item_slot, so that field has to be right before
 * consume, equip or the drop hook runs.
 */
#include "core/item.h"

#include <cmath>

#include "core/flag.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "core/world.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

BW_REGISTER(item, bw::Instance) {
    f.add("_item_slot", &item::_item_slot)
        .add("_name", &item::_name)
        .add("_name_short", &item::_name_short)
        .add("_name_short_serious", &item::_name_short_serious)
        .add("_price_buy", &item::_price_buy)
        .add("_price_sell", &item::_price_sell)
        .add("_shop_description", &item::_shop_description);
}

namespace bw_core {

// The base type itself counts as a member; a fractional or unregistered type never does.
bool in_family(double type, int b) {
    int t = 0;
    if (!bw::whole_int(type, t)) return false;
    if (b < 0 || !bw::TypeRegistry::get().find(t)) return false;
    return type == b || Object_GetBaseParent(type) == b;
}

// Moves the valid entries to the front, keeping their order. The write position never passes the
// read position, so no unread entry is overwritten: 5, -1, 7 becomes 5, 7, -1. An invalid entry is
// skipped, not cleared.
void pack(int first, int count, bool (*valid)(double)) {
    int w = 0;
    for (int r = 0; r < count; ++r) {
        const bw::value v = Flag_Get(FLAG_TYPE_STATIC, first + r, -1);
        if (!v.is_number() || !valid(v.num())) continue;
        // Cleared before the write: until a gap is met both calls name the same flag, and clearing
        // afterwards would erase the entry.
        Flag_Set(FLAG_TYPE_STATIC, first + r, -1);
        Flag_Set(FLAG_TYPE_STATIC, first + w, v);
        ++w;
    }
}

int count_valid(int first, int count, bool (*valid)(double)) {
    int n = 0;
    for (int r = 0; r < count; ++r) {
        const bw::value v = Flag_Get(FLAG_TYPE_STATIC, first + r, -1);
        if (v.is_number() && valid(v.num())) ++n;
    }
    return n;
}

std::string define_macro(const std::string& macro, const std::string& text) {
    return "{define `" + macro + "` " + TextTyper_Arg(text) + "}";
}

// Needs the HP from before the healing: with heal 10, 139 gives the restored line and 140 the
// maxed one.
std::string heal_line(double hp_before, double heal, const std::string& restored, const std::string& maxed) {
    return hp_before < 150 - heal ? restored : maxed;
}

std::string heal_text(const std::string& key, double hp_before, double heal) {
    return Lang_GetString(key + ".use") +
           heal_line(hp_before, heal, Lang_GetString(key + ".use.healed"), Lang_GetString(key + ".use.full"));
}

}  // namespace bw_core

void item::on_user(int hook) {
    if (hook == ITEM_EVENT_DROP) {
        // Variant 0 is the plain line; the four odd ones share the remaining 4 in 19.
        const int r = int(bw::rng().irandom(18));
        // r runs from 0 to 18: 0..3 become variants 1..4, and 4..18 give 0.
        const int variant = r <= 3 ? r + 1 : 0;
        Dialog_Add(bw_core::define_macro("ITEM", _name) + Lang_GetString("item.drop." + std::to_string(variant)));
        Dialog_Start();
        Item_Remove(_item_slot);
    }
    // Reached for every hook, so one other than the drop only destroys the instance here.
    bw::instance_destroy(this);
}

void item::say(const std::string& text) {
    Dialog_Add(text);
    Dialog_Start();
}

// The effect is called unconditionally, so it must hold a callable. A replace of 0 or more puts
// that type in the same slot; a negative one removes the item.
void item::consume(const std::string& text, const std::function<void()>& effect, double replace) {
    say(text);
    effect();
    if (replace >= 0) Item_Set(_item_slot, replace);
    else Item_Remove(_item_slot);
    bw::play_sound("snd_item_heal");
}

void item::equip(bool weapon, double bonus) {
    say(Item_GetTextEquip(_name));
    // The old piece goes into this item's slot, so it must be read before the setter below
    // overwrites its flag; the other order would store the new piece twice and lose the old one.
    Item_Set(_item_slot, weapon ? Item_GetWeapon() : Item_GetArmor());
    if (weapon) {
        Item_SetWeapon(object_index);
        Player_SetAtkItem(bonus);
    } else {
        Item_SetArmor(object_index);
        Player_SetDefItem(bonus);
    }
    bw::play_sound("snd_item_equip");
}

namespace {
const bw_core::SlotList<item> kInventory{FLAG_STATIC_ITEM, &item::_item_slot};
}  // namespace

bool Item_IsValid(double type) { return kInventory.valid(type); }
bool Item_IsSlotValid(double slot) { return kInventory.slot_valid(slot); }
double Item_Get(double slot) { return kInventory.get(slot); }
int Item_Set(double slot, double type) { return kInventory.set(slot, type); }
int Item_Update() { return kInventory.update(); }
double Item_GetNumber() { return kInventory.number(); }
int Item_Add(double type) { return kInventory.add(type); }
int Item_Remove(double slot) { return kInventory.remove(slot); }
std::string Item_GetName(double type) { return kInventory.name(type); }
int Item_CallEvent(double type, double hook, double slot) { return kInventory.call_event(type, hook, slot); }

int Item_SetWeapon(double type) {
    if (!Item_IsValid(type)) return 0;
    return Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_WEAPON, type);
}

int Item_SetArmor(double type) {
    if (!Item_IsValid(type)) return 0;
    return Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_ARMOR, type);
}

double Item_GetWeapon() { return Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_WEAPON, -1).num(); }
double Item_GetArmor() { return Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_ARMOR, -1).num(); }

// Picks the line from the HP at the time of the call, so the healing has to be applied first,
// unlike with heal_line.
std::string Item_GetTextHeal(double heal, bool line_break) {
    std::string s = line_break ? "&" : "";
    s += "{define `HP` " + bw::format_number(heal) + "}";
    return s + Lang_GetString(Player_GetHp() >= Player_GetHpMax() ? "item.heal.all" : "item.heal.part");
}

std::string Item_GetTextEat(const std::string& name) { return bw_core::define_macro("ITEM", name) + Lang_GetString("item.eat"); }
std::string Item_GetTextEquip(const std::string& name) {
    return bw_core::define_macro("ITEM", name) + Lang_GetString("item.equip");
}

BW_SCRIPT(Item_IsValid);
BW_SCRIPT(Item_IsSlotValid);
BW_SCRIPT(Item_Get);
BW_SCRIPT(Item_Set);
BW_SCRIPT(Item_Update);
BW_SCRIPT(Item_GetNumber);
BW_SCRIPT(Item_Add);
BW_SCRIPT(Item_Remove);
BW_SCRIPT(Item_GetName);
BW_SCRIPT_FN(Item_CallEvent, [](std::span<const bw::value> a) -> bw::value {
    auto arg = [&](size_t i, double d) { return i < a.size() ? a[i].num() : d; };
    return Item_CallEvent(arg(0, 0), arg(1, 0), arg(2, -1));
});
BW_SCRIPT(Item_SetWeapon);
BW_SCRIPT(Item_SetArmor);
BW_SCRIPT(Item_GetWeapon);
BW_SCRIPT(Item_GetArmor);
// Leaving out the second argument turns the line break on; a given one turns it off at 0.5 or
// below.
BW_SCRIPT_FN(Item_GetTextHeal, [](std::span<const bw::value> a) -> bw::value {
    return Item_GetTextHeal(a.empty() ? 0 : a[0].num(), a.size() < 2 || a[1].num() > 0.5);
});
BW_SCRIPT(Item_GetTextEat);
BW_SCRIPT(Item_GetTextEquip);
