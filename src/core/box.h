#pragma once
// The two storage boxes, ten item slots each, kept packed like the inventory.

bool Box_IsBoxSlotValid(double box);
bool Box_IsSlotValid(double slot);
double Box_Get(double box, double slot);
int Box_Set(double box, double slot, double type);
int Box_Update();
double Box_GetNumber(double box);
int Box_Add(double box, double type);
int Box_Remove(double box, double slot);
