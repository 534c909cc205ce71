#include "core/item.h"

#include "core/flag.h"
#include "runtime/scripts.h"

// Stand-in until the item family lands: equipping only records the type.
int Item_SetWeapon(double type) { return Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_WEAPON, type); }
int Item_SetArmor(double type) { return Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_ARMOR, type); }

BW_SCRIPT(Item_SetWeapon);
BW_SCRIPT(Item_SetArmor);
