#pragma once
// The player's statistics: a typed face of the static flags, with the level tables, healing,
// hurting (which also feeds the boss fight's KR meter and gauge), the damage formula and
// saving and loading of a save slot.
#include <string>

#include "runtime/named.h"

std::string Player_GetName();
int Player_SetName(const std::string& name);
double Player_GetLv();
int Player_SetLv(double v);
double Player_GetHp();
// Counts of Player_Hurt since the game started: hits, and the damage the KR meter banked.
struct PlayerHurtTally {
    long long hits = 0;
    double kr_banked = 0;
};
PlayerHurtTally& Player_HurtTally();
int Player_SetHp(double v);
double Player_GetHpMax();
int Player_SetHpMax(double v);
double Player_GetExp();
int Player_SetExp(double v);
double Player_GetAtk();
int Player_SetAtk(double v);
double Player_GetDef();
int Player_SetDef(double v);
double Player_GetSpd();
int Player_SetSpd(double v);
double Player_GetInv();
int Player_SetInv(double v);
double Player_GetAtkItem();
int Player_SetAtkItem(double v);
double Player_GetDefItem();
int Player_SetDefItem(double v);
double Player_GetSpdItem();
int Player_SetSpdItem(double v);
double Player_GetInvItem();
int Player_SetInvItem(double v);
double Player_GetGold();
int Player_SetGold(double v);
double Player_GetKills();
int Player_SetKills(double v);
double Player_GetPlot();
int Player_SetPlot(double v);

// Base + equipment, plus the battle's temporary modifier while a battle controller exists.
double Player_GetAtkTotal();
double Player_GetDefTotal();
double Player_GetSpdTotal();
double Player_GetInvTotal();

double Player_GetLvHpMax(double lv);
double Player_GetLvAtk(double lv);
double Player_GetLvDef(double lv);
double Player_GetLvExp(double lv);  // -1 outside LV 2..20
int Player_LvUp(double lv);
int Player_UpdateLv();

int Player_Heal(double amount);
int Player_Hurt(double damage);
// Exact halves round away from zero (4.5 -> 5).
double Player_CalculateDamage(double raw);
bool Player_IsInBattle();
std::string Player_GetRoomName(double room);
double Player_GetTextTyperChoice();
// 0 when a file could not be written.
int Player_Save(double slot);
int Player_Load(double slot);

// Small helpers shared by the item, phone and encounter modules; a missing type counts as
// "no instance".
namespace bw_core {
bool any_instance(const bw::TypeName& type);  // a live instance of the type (or a descendant)
}  // namespace bw_core
