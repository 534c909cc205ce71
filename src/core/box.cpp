/*
 * Stores item types for two boxes in the static flags, ten consecutive flags per box, with -1 for
 * an empty slot. Writes go through `Box_Set`, which packs both boxes afterwards; counting and
 * adding rely on that packing.
 */
#include "core/box.h"

#include <cmath>

#include "core/flag.h"
#include "core/item.h"
#include "core/items/item_common.h"
#include "runtime/scripts.h"

namespace {
bool valid_item(double t) { return Item_IsValid(t); }
// Box 1 slot 3 is flag `FLAG_STATIC_BOX` + 13.
int first_slot(double box) { return FLAG_STATIC_BOX + 10 * int(box); }
}  // namespace

bool Box_IsBoxSlotValid(double box) { return box == 0 || box == 1; }
bool Box_IsSlotValid(double slot) { return slot >= 0 && slot <= 9 && slot == std::floor(slot); }

double Box_Get(double box, double slot) {
    if (!Box_IsBoxSlotValid(box) || !Box_IsSlotValid(slot)) return -1;
    return Flag_Get(FLAG_TYPE_STATIC, first_slot(box) + slot, -1).num();
}

int Box_Set(double box, double slot, double type) {
    // -1 is let through as a type because `Box_Remove` clears a slot with it.
    if (!Box_IsBoxSlotValid(box) || !Box_IsSlotValid(slot) || (type != -1 && !Item_IsValid(type))) return 0;
    Flag_Set(FLAG_TYPE_STATIC, first_slot(box) + slot, type);
    Box_Update();
    return 1;
}

int Box_Update() {
    for (int b = 0; b < 2; ++b) bw_core::pack(first_slot(b), 10, valid_item);
    return 1;
}

double Box_GetNumber(double box) {
    return Box_IsBoxSlotValid(box) ? bw_core::count_valid(first_slot(box), 10, valid_item) : 0;
}

int Box_Add(double box, double type) {
    if (!Box_IsBoxSlotValid(box) || !Item_IsValid(type) || Box_GetNumber(box) >= 10) return 0;
    // In a packed box the item count is also the first free slot: four items fill slots 0 to 3, so
    // the new one goes to 4.
    return Box_Set(box, Box_GetNumber(box), type);
}

int Box_Remove(double box, double slot) {
    if (!Box_IsBoxSlotValid(box) || !Box_IsSlotValid(slot) || !Item_IsValid(Box_Get(box, slot))) return 0;
    return Box_Set(box, slot, -1);
}

BW_SCRIPT(Box_IsBoxSlotValid);
BW_SCRIPT(Box_IsSlotValid);
BW_SCRIPT(Box_Get);
BW_SCRIPT(Box_Set);
BW_SCRIPT(Box_Update);
BW_SCRIPT(Box_GetNumber);
BW_SCRIPT(Box_Add);
BW_SCRIPT(Box_Remove);
