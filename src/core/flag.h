#pragma once
// The flag store: flag type -> slot -> number or string. Some types are kept in one-line
// save files under "./bramblewick_engine./flag/".
#include <string>

#include "core/macros.h"
#include "runtime/dsmap.h"
#include "runtime/value.h"

using bw::value;

// Letters a player name may hold (the naming screen's limit); longer saved names are cut on load.
inline constexpr int kFlagNameMax = 6;

int Flag_Init();
int Flag_Custom();
int Flag_Set(double type, double slot, const value& v);
value Flag_Get(double type, double slot, const value& def = value(0.0));
int Flag_Clear(double type);
std::string Flag_GetRaw(double type);
int Flag_SetRaw(double type, const std::string& raw);
std::string Flag_GetSavePath(double type);
double Flag_GetSaveSlot();
int Flag_SetSaveSlot(double slot);
int Flag_Save(double type, const std::string& path = "");
int Flag_Load(double type, const std::string& path = "");
int Flag_Uninit();

