/*
 * Turns flag slots into player statistics and applies the rules for levels, healing, damage and
 * saving on top of them. No statistic is cached here, so each rule reads the current flag value
 * and writes its result straight back. Base values come from the level formulas and equipment has
 * slots of its own, so a level-up can rewrite the first without touching the second; the totals
 * add both, plus the battle's modifiers, on demand. Healing and hurting hand negative amounts to
 * each other. Only the hurt tally and the fight globals changed by a hit live outside the flags.
 */
#include "core/player.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/fight_globals.h"
#include "core/flag.h"
#include "runtime/api.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleDravikType("battle_dravik");
const bw::TypeName kBattleKrType("battle_kr");
const bw::TypeName kBattleType("battle");
}  // namespace

namespace bw_core {

// A negative id means the type is not registered, so the instance count is not asked for and the
// answer is false.
bool any_instance(const bw::TypeName& type) {
    const int t = type.id();
    return t >= 0 && bw::rt().count(t) > 0;
}

}  // namespace bw_core

namespace {

double stat(int slot) { return Flag_Get(FLAG_TYPE_STATIC, slot).num(); }
int set_stat(int slot, double v) { return Flag_Set(FLAG_TYPE_STATIC, slot, v); }

// The battle controller owns the temporary modifiers; until it is built its getters are absent
// and count as 0.
// The battle registers these; start-up checks that it does.
const bw::ScriptName kTempAtk("Battle_GetPlayerTempAtk"), kTempDef("Battle_GetPlayerTempDef"),
    kTempSpd("Battle_GetPlayerTempSpd"), kTempInv("Battle_GetPlayerTempInv");

// The getter is found by name at call time, which keeps this file free of a link to the battle
// code. Outside a battle the registry is not consulted at all.
double battle_temp(const bw::ScriptName& getter) {
    if (!Player_IsInBattle()) return 0;
    bw::value r;
    if (!bw::ScriptRegistry::get().call(getter.name(), {}, r)) return 0;
    return r.num();
}

// LV 7 is only 100 above LV 6, and LV 20 stops one short of a round number.
constexpr std::array<double, 19> kExp = {10,    40,    110,   230,   430,    530,    1030,   1830,   3030,  4730,
                                         7230,  10730, 15730, 22730, 32730, 47730, 72730, 122730, 222729};

}  // namespace

// A name stored as something other than a string is converted to text, so callers always receive
// one.
std::string Player_GetName() {
    const bw::value v = Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "");
    return v.is_string() ? v.str() : v.to_string();
}
int Player_SetName(const std::string& name) { return Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, name); }

// The setters store the value as given, with no clamping: limits on HP are applied by Player_Heal
// and Player_Hurt, not by Player_SetHp.
#define BW_PLAYER_STAT(Name, SLOT)                             \
    double Player_Get##Name() { return stat(SLOT); }           \
    int Player_Set##Name(double v) { return set_stat(SLOT, v); }
BW_PLAYER_STAT(Lv, FLAG_STATIC_LV)
BW_PLAYER_STAT(Hp, FLAG_STATIC_HP)
BW_PLAYER_STAT(HpMax, FLAG_STATIC_HP_MAX)
BW_PLAYER_STAT(Exp, FLAG_STATIC_EXP)
BW_PLAYER_STAT(Atk, FLAG_STATIC_ATK)
BW_PLAYER_STAT(Def, FLAG_STATIC_DEF)
BW_PLAYER_STAT(Spd, FLAG_STATIC_SPD)
BW_PLAYER_STAT(Inv, FLAG_STATIC_INV)
BW_PLAYER_STAT(AtkItem, FLAG_STATIC_ATK_ITEM)
BW_PLAYER_STAT(DefItem, FLAG_STATIC_DEF_ITEM)
BW_PLAYER_STAT(SpdItem, FLAG_STATIC_SPD_ITEM)
BW_PLAYER_STAT(InvItem, FLAG_STATIC_INV_ITEM)
BW_PLAYER_STAT(Gold, FLAG_STATIC_GOLD)
BW_PLAYER_STAT(Kills, FLAG_STATIC_KILLS)
BW_PLAYER_STAT(Plot, FLAG_STATIC_PLOT)
#undef BW_PLAYER_STAT

double Player_GetAtkTotal() { return Player_GetAtk() + Player_GetAtkItem() + battle_temp(kTempAtk); }
double Player_GetDefTotal() { return Player_GetDef() + Player_GetDefItem() + battle_temp(kTempDef); }
double Player_GetSpdTotal() { return Player_GetSpd() + Player_GetSpdItem() + battle_temp(kTempSpd); }
double Player_GetInvTotal() { return Player_GetInv() + Player_GetInvItem() + battle_temp(kTempInv); }

// LV 1 gives 20 and LV 19 gives 92; from LV 20 on the result is fixed at 99 instead of the
// formula's 96.
double Player_GetLvHpMax(double lv) { return lv >= 20 ? 99 : 20 + (lv - 1) * 4; }
double Player_GetLvAtk(double lv) { return 10 + (lv - 1) * 2; }
// Rises by one every four levels: LV 1 to 4 give 10, LV 5 to 8 give 11, and LV 20 gives 14.
double Player_GetLvDef(double lv) { return 10 + std::ceil((lv - 4) / 4); }

double Player_GetLvExp(double lv) {
    if (lv != std::floor(lv) || lv < 2 || lv > 20) return -1;
    // The table starts at LV 2, hence the offset: LV 2 reads index 0 (10) and LV 20 reads index 18
    // (222729). The check above keeps the index whole and in range.
    return kExp[size_t(lv) - 2];
}

// Sets base values outright instead of adding to them, so repeating a level changes nothing more.
// Current HP, EXP, speed and equipment stay as they were.
int Player_LvUp(double lv) {
    Player_SetLv(lv);
    Player_SetHpMax(Player_GetLvHpMax(lv));
    Player_SetAtk(Player_GetLvAtk(lv));
    Player_SetDef(Player_GetLvDef(lv));
    return 1;
}

// EXP is a running total that is compared, not spent, so one call can climb several levels. At LV
// 1 with 45 EXP it passes 10 and 40, stops before 110 and returns 1 at LV 3. The -1 after LV 20
// ends the loop.
int Player_UpdateLv() {
    bool gained = false;
    for (;;) {
        const double next = Player_GetLvExp(Player_GetLv() + 1);
        if (next == -1 || Player_GetExp() < next) break;
        Player_LvUp(Player_GetLv() + 1);
        gained = true;
    }
    return gained ? 1 : 0;
}

int Player_Heal(double amount) {
    if (amount < 0) return Player_Hurt(-amount);
    const double hp = Player_GetHp() + amount, max = Player_GetHpMax();
    // HP already above the maximum is pulled down to it, even by a heal of 0.
    Player_SetHp(hp <= max ? hp : max);
    return 1;
}

// One tally for the whole program, handed out by reference, so a change made by a caller is seen
// by everyone.
PlayerHurtTally& Player_HurtTally() {
    static PlayerHurtTally t;
    return t;
}

int Player_Hurt(double damage) {
    if (damage < 0) return Player_Heal(-damage);
    const double hp = Player_GetHp();
    // Counted before the meter is consulted, so a hit that costs no HP still counts, as does one
    // of 0 damage.
    Player_HurtTally().hits += 1;
    if (bw_core::any_instance(kBattleKrType)) {
        // The meter banks a hit while HP is comfortably high, and pays for it once HP is low.
        if (hp - 10 > damage) {
            Player_SetHp(std::max(0.0, hp - damage));
            kr += damage;
            Player_HurtTally().kr_banked += damage;
        } else if (kr > damage) {
            // The meter absorbs the whole hit and HP stays put. With HP 12, kr 8 and damage 5, 12
            // - 10 is not above 5 but 8 is, so only kr drops. A kr equal to the damage is not
            // enough, and HP pays instead.
            kr -= damage;
        } else {
            Player_SetHp(std::max(0.0, hp - damage));
        }
    } else {
        Player_SetHp(std::max(0.0, hp - damage));
    }
    if (dravik > 0) dravik -= 2;  // the gauge clamps itself
    const int gauge = kBattleDravikType.id();
    // Runs on every hit that gets this far, whichever branch took the damage. The id check skips
    // the walk when the type is not registered.
    if (gauge >= 0) bw::rt().each(gauge, [](bw::Instance* i) { i->set_field("lqsj", 60); });
    return 1;
}

double Player_CalculateDamage(double raw) {
    const double hp = Player_GetHp();
    // Higher HP makes hits harder: one extra point for each started 10 HP above 20. Every 5 points
    // of total defence take one off. Raw 5 at HP 45 with defence 10 gives 5 + 3 - 2 = 6.
    double d = raw + (hp < 20 ? 0 : std::ceil((hp - 20) / 10)) - Player_GetDefTotal() / 5;
    d = std::round(d);
    // However high the defence, a hit costs at least 1.
    return d < 1 ? 1 : d;
}

bool Player_IsInBattle() { return bw_core::any_instance(kBattleType); }

std::string Player_GetRoomName(double room) { return room == -1 ? "--" : ""; }

double Player_GetTextTyperChoice() { return Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_TEXT_TYPER_CHOICE).num(); }

// The slot is chosen before anything is written. The info flags then receive copies of LV, time,
// room and name. If the static write fails, the info file is not written, though its flags in
// memory have already changed.
int Player_Save(double slot) {
    Flag_SetSaveSlot(slot);
    const int saved = Flag_Save(FLAG_TYPE_STATIC);
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_LV, Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV));
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_TIME, Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_TIME));
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_ROOM, Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM));
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_NAME, Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME));
    // A failed write is reported, so no screen can claim the game was saved.
    return saved && Flag_Save(FLAG_TYPE_INFO) ? 1 : 0;
}

// Also loads the dynamic flags, which Player_Save does not write.
int Player_Load(double slot) {
    Flag_SetSaveSlot(slot);
    Flag_Load(FLAG_TYPE_STATIC);
    Flag_Load(FLAG_TYPE_DYNAMIC);
    Flag_Load(FLAG_TYPE_INFO);
    return 1;
}

// The stat macro defines functions but does not list them here, so a new BW_PLAYER_STAT needs its
// own getter and setter lines below.
BW_SCRIPT(Player_GetName);
BW_SCRIPT(Player_SetName);
BW_SCRIPT(Player_GetLv);
BW_SCRIPT(Player_SetLv);
BW_SCRIPT(Player_GetHp);
BW_SCRIPT(Player_SetHp);
BW_SCRIPT(Player_GetHpMax);
BW_SCRIPT(Player_SetHpMax);
BW_SCRIPT(Player_GetExp);
BW_SCRIPT(Player_SetExp);
BW_SCRIPT(Player_GetAtk);
BW_SCRIPT(Player_SetAtk);
BW_SCRIPT(Player_GetDef);
BW_SCRIPT(Player_SetDef);
BW_SCRIPT(Player_GetSpd);
BW_SCRIPT(Player_SetSpd);
BW_SCRIPT(Player_GetInv);
BW_SCRIPT(Player_SetInv);
BW_SCRIPT(Player_GetAtkItem);
BW_SCRIPT(Player_SetAtkItem);
BW_SCRIPT(Player_GetDefItem);
BW_SCRIPT(Player_SetDefItem);
BW_SCRIPT(Player_GetSpdItem);
BW_SCRIPT(Player_SetSpdItem);
BW_SCRIPT(Player_GetInvItem);
BW_SCRIPT(Player_SetInvItem);
BW_SCRIPT(Player_GetGold);
BW_SCRIPT(Player_SetGold);
BW_SCRIPT(Player_GetKills);
BW_SCRIPT(Player_SetKills);
BW_SCRIPT(Player_GetPlot);
BW_SCRIPT(Player_SetPlot);
BW_SCRIPT(Player_GetAtkTotal);
BW_SCRIPT(Player_GetDefTotal);
BW_SCRIPT(Player_GetSpdTotal);
BW_SCRIPT(Player_GetInvTotal);
BW_SCRIPT(Player_GetLvHpMax);
BW_SCRIPT(Player_GetLvAtk);
BW_SCRIPT(Player_GetLvDef);
BW_SCRIPT(Player_GetLvExp);
BW_SCRIPT(Player_LvUp);
BW_SCRIPT(Player_UpdateLv);
BW_SCRIPT(Player_Heal);
BW_SCRIPT(Player_Hurt);
BW_SCRIPT(Player_CalculateDamage);
BW_SCRIPT(Player_IsInBattle);
BW_SCRIPT(Player_GetRoomName);
BW_SCRIPT(Player_GetTextTyperChoice);
BW_SCRIPT(Player_Save);
BW_SCRIPT(Player_Load);
