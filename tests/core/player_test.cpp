// Player statistics: level tables, level-up, heal and hurt with the KR and gauge rules, the
// damage formula, totals and save slots.
#include <gtest/gtest.h>

#include "support/support.h"

#include <filesystem>
#include <unistd.h>

#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/player.h"
#include "presentation/console.h"
#include "runtime/api.h"
#include "runtime/files.h"

namespace {

// Types of the battle that may not be built yet get a bare stand-in under their own name.
struct standin : bw::Instance {
    double lqsj = 0;
    void on_draw() override {}
};
int type_or_standin(const char* name) {
    auto& reg = bw::TypeRegistry::get();
    reg.finalize();
    if (const bw::ObjectType* t = reg.find(name)) return t->id;
    bw::register_type<standin, bw::Instance>(name, [](bw::FieldList<standin>& f) { f.add("lqsj", &standin::lqsj); });
    reg.finalize();
    return reg.find(name)->id;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bw::reset_runtime();
        bw::rt();  // types are resolved by name once the runtime is up
        Flag_Init();
        // Both are globals that the cases write, so they are put back to 0 before each case.
        dravik = 0;
        kr = 0;
    }
    void TearDown() override {
        Flag_Uninit();
        bw::reset_runtime();
    }
    // The setters check nothing, so a case may start from values that play would not reach, such
    // as HP above the maximum.
    static void stats(double lv, double hp, double hp_max, double exp) {
        Player_SetLv(lv);
        Player_SetHp(hp);
        Player_SetHpMax(hp_max);
        Player_SetExp(exp);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it is in place for as
    // long as a case can save.
    bwtest::TempWorkDir work{"player"};
};

}  // namespace

TEST(PlayerTables, FormulasAndFixedExpList) {
    struct Row { double lv, hp, atk, def, exp; };
    // Max HP fits 16 + 4 * LV up to LV 19 (92) and is 99 from LV 20. Attack is 8 + 2 * LV; defence
    // gains 1 at every fourth level after the first, so LV 5 has 11 and LV 9 has 12. An EXP of -1
    // means the level has no threshold.
    const Row rows[] = {
        {1, 20, 10, 10, -1},     {2, 24, 12, 10, 10},       {4, 32, 16, 10, 110},     {5, 36, 18, 11, 230},
        {6, 40, 20, 11, 430},    {7, 44, 22, 11, 530},      {9, 52, 26, 12, 1830},    {13, 68, 34, 13, 10730},
        {19, 92, 46, 14, 122730}, {20, 99, 48, 14, 222729}, {21, 99, 50, 15, -1},     {25, 99, 58, 16, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Player_GetLvHpMax(r.lv), r.hp) << "LV " << r.lv;
        EXPECT_EQ(Player_GetLvAtk(r.lv), r.atk) << "LV " << r.lv;
        EXPECT_EQ(Player_GetLvDef(r.lv), r.def) << "LV " << r.lv;
        EXPECT_EQ(Player_GetLvExp(r.lv), r.exp) << "LV " << r.lv;
    }
    EXPECT_EQ(Player_GetLvExp(0), -1);
}

TEST_F(PlayerTest, UpdateLvGainsSeveralLevelsAndKeepsHp) {
    stats(1, 7, 20, 0);
    EXPECT_EQ(Player_UpdateLv(), 0);
    EXPECT_EQ(Player_GetLv(), 1);

    // 45 EXP passes the 10 for LV 2 and stays short of the 110 for LV 4, so one call climbs two
    // levels and still returns 1. The maximum grows to 16 + 12 = 28, while current HP is not
    // refilled.
    Player_SetExp(45);
    EXPECT_EQ(Player_UpdateLv(), 1);
    EXPECT_EQ(Player_GetLv(), 3);
    EXPECT_EQ(Player_GetHpMax(), 28);
    EXPECT_EQ(Player_GetAtk(), 14);
    EXPECT_EQ(Player_GetDef(), 10);
    EXPECT_EQ(Player_GetHp(), 7);

    // EXP exactly on the threshold of LV 20 is enough to reach it.
    stats(19, 50, 92, 222729);
    EXPECT_EQ(Player_UpdateLv(), 1);
    EXPECT_EQ(Player_GetLv(), 20);
    EXPECT_EQ(Player_GetHpMax(), 99);

    // The defaults sit above the table: no threshold, no level-up, whatever the EXP.
    stats(25, 150, 150, 1e9);
    EXPECT_EQ(Player_UpdateLv(), 0);
    EXPECT_EQ(Player_GetLv(), 25);
}

TEST_F(PlayerTest, HealAndHurtStayWithinBounds) {
    // 140 + 30 would be 170 and is cut to the maximum of 150. A negative amount turns each call
    // into the other: healing -5 leaves 145, then hurting -3 gives 148.
    stats(25, 140, 150, 0);
    EXPECT_EQ(Player_Heal(30), 1);
    EXPECT_EQ(Player_GetHp(), 150);
    Player_Heal(-5);
    EXPECT_EQ(Player_GetHp(), 145);
    Player_Hurt(-3);
    EXPECT_EQ(Player_GetHp(), 148);
    Player_Hurt(200);
    EXPECT_EQ(Player_GetHp(), 0);
    Player_SetHp(170);  // setters are unchecked; any heal pulls it back
    Player_Heal(0);
    EXPECT_EQ(Player_GetHp(), 150);
}

TEST_F(PlayerTest, KrBanksThenPaysDamage) {
    // The presence of this instance is what switches the KR rules on; the next case has none and
    // the meter stays out of it.
    bw::rt().create(type_or_standin("battle_kr"), 0, 0);
    struct Case { double hp, kr, damage, hp_after, kr_after; };
    // HP pays and the meter banks while HP - 10 is above the damage: 92 - 10 = 82 against 1.
    // Otherwise the meter pays, but only if it is larger than the damage; a meter of 1 against a
    // hit of 1 does not cover it and keeps its value.
    const Case cases[] = {
        {92, 0, 1, 91, 1},   // well above 10: HP drops, the meter banks it
        {11, 5, 1, 11, 4},   // 11 - 10 is not above 1: the meter pays
        {11, 1, 1, 10, 1},   // the meter cannot cover it: HP pays
        {11, 0, 1, 10, 0},
        {5, 0, 30, 0, 0},    // never below 0
        {150, 0, 0, 150, 0},
    };
    for (const Case& c : cases) {
        Player_SetHp(c.hp);
        kr = c.kr;
        Player_Hurt(c.damage);
        EXPECT_EQ(Player_GetHp(), c.hp_after) << c.hp << "/" << c.kr << "/" << c.damage;
        EXPECT_EQ(kr, c.kr_after) << c.hp << "/" << c.kr << "/" << c.damage;
    }
}

TEST_F(PlayerTest, HurtWithoutKrIgnoresTheMeter) {
    stats(25, 11, 150, 0);
    kr = 5;
    Player_Hurt(1);
    EXPECT_EQ(Player_GetHp(), 10);
    EXPECT_EQ(kr, 5);
}

TEST_F(PlayerTest, EveryHitDrainsTheGaugeAndRestartsItsDelay) {
    const int gauge = type_or_standin("battle_dravik");
    // Two gauges, because a hit has to restart the delay on every instance and not just on the
    // first one found.
    bw::Instance* a = bw::rt().create(gauge, 0, 0);
    bw::Instance* b = bw::rt().create(gauge, 0, 0);
    Player_SetHp(100);
    dravik = 1;
    // The gauge goes from 1 to -1 and is not stopped at 0. After that, neither -1 nor 0 is above
    // 0, so later hits leave it as it is.
    Player_Hurt(0);  // even a hit of 0
    EXPECT_EQ(dravik, -1);
    Player_Hurt(1);
    EXPECT_EQ(dravik, -1);  // not above 0: untouched
    dravik = 0;
    Player_Hurt(1);
    EXPECT_EQ(dravik, 0);
    for (bw::Instance* g : {a, b}) {
        bw::value v;
        ASSERT_TRUE(g->get_field("lqsj", v));
        EXPECT_EQ(v.num(), 60);
    }
}

TEST_F(PlayerTest, DamageFormula) {
    struct Case { double raw, hp, def, def_item, expect; };
    // The results fit raw damage, plus 1 for each ten HP begun above 20, less a fifth of both
    // defences, rounded and at least 1. For 100 raw at 150 HP with 10 + 3 defence: 100 + 13 - 2.6
    // = 110.4, so 110. The 4.5 case tells rounding halves up from rounding them to even, which
    // would give 4.
    const Case cases[] = {
        {5, 20, 10, 0, 3},  {5, 35, 0, 0, 7},  {5, 5, 50, 0, 1},   {5, 21, 0, 0, 6},
        {5, 30, 0, 0, 6},   {100, 150, 10, 3, 110},
        {5, 20, 0, 2.5, 5},  // 4.5: an exact half rounds up
        {5, 20, 7.5, 0, 4},  // 3.5 -> 4
    };
    for (const Case& c : cases) {
        Player_SetHp(c.hp);
        Player_SetDef(c.def);
        Player_SetDefItem(c.def_item);
        EXPECT_EQ(Player_CalculateDamage(c.raw), c.expect) << c.raw << " " << c.hp << " " << c.def;
    }
}

TEST_F(PlayerTest, TotalsAddEquipmentOutsideBattle) {
    Player_SetAtk(10);
    Player_SetAtkItem(3);
    Player_SetSpd(2);
    Player_SetSpdItem(0.5);
    Player_SetInv(1);
    Player_SetInvItem(4);
    // The totals are read before any battle exists; creating an instance of the battle type
    // further down is all it takes for the battle check to turn true.
    EXPECT_FALSE(Player_IsInBattle());
    EXPECT_EQ(Player_GetAtkTotal(), 13);
    EXPECT_EQ(Player_GetSpdTotal(), 2.5);
    EXPECT_EQ(Player_GetInvTotal(), 5);
    bw::rt().create(type_or_standin("battle"), 0, 0);
    EXPECT_TRUE(Player_IsInBattle());
}

TEST_F(PlayerTest, RoomNamesAndTyperChoice) {
    EXPECT_EQ(Player_GetRoomName(-1), "--");
    EXPECT_EQ(Player_GetRoomName(3), "");
    // The typer choice is kept in a temp flag, so setting the flag is enough to change what the
    // getter returns.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_TEXT_TYPER_CHOICE, 1);
    EXPECT_EQ(Player_GetTextTyperChoice(), 1);
}

TEST_F(PlayerTest, SaveCopiesInfoAndLoadRestoresTheSlot) {
    Player_SetName("Ash");
    Player_SetLv(7);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM, 3);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, 99);
    // Saving also copies name, LV, room and time into the info flags, which are checked here
    // before anything is loaded.
    EXPECT_EQ(Player_Save(2), 1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_NAME).str(), "Ash");
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_LV).num(), 7);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_ROOM).num(), 3);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_TIME).num(), 99);

    // The live values are overwritten and the info flags cleared, so what is read after the load
    // can only have come from slot 2. Loading also makes that slot the current one.
    Player_SetLv(1);
    Player_SetName("other");
    Flag_Clear(FLAG_TYPE_INFO);
    EXPECT_EQ(Player_Load(2), 1);
    EXPECT_EQ(Flag_GetSaveSlot(), 2);
    EXPECT_EQ(Player_GetLv(), 7);
    EXPECT_EQ(Player_GetName(), "Ash");
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_LV).num(), 7);
}

TEST_F(PlayerTest, ConsoleReachesTheProcedures) {
    Player_SetHp(20);
    Player_SetDef(10);
    Player_SetDefItem(0);
    // The argument arrives as text and has to become a number: 5 raw at 20 HP, less 10 / 5, is 3.
    // The next command is checked by its effect on HP, not by its return value.
    EXPECT_EQ(Console_ExecuteCmd("Player_CalculateDamage 5").num(), 3);
    Console_ExecuteCmd("Player_SetHp 42");
    EXPECT_EQ(Player_GetHp(), 42);
    EXPECT_EQ(Console_ExecuteCmd("Player_GetRoomName -1").str(), "--");
}
