#pragma once
// Items, phone and storage box.
int Item_SetWeapon(double type);
int Item_SetArmor(double type);
