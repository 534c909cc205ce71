// FIGHT: the damage formula, the knife's sweep, strike and miss through the three FIGHT menus,
// the damage number's hop and layout, and the controller values' acceptance rules.
#include <gtest/gtest.h>

#include "support/battle_fixture.h"

#include "battle/battle_board.h"
#include "battle/battle_menu.h"
#include "battle/battle_menu_fight.h"
#include "core/input_map.h"
#include "presentation/anim.h"
#include "runtime/random.h"

namespace {

class FightTest : public bwtest::ArenaTest {
protected:
    FightTest() : ArenaTest("fight") {}
    // Opens the aim as the target list's confirm does.
    battle_menu_fight_knife* open_aim() {
        Player_SetAtk(10);
        Player_SetAtkItem(0);
        Battle_SetEnemyDEF(0, 0);
        Battle_SetEnemyCenterPos(0, 200, 150);
        Battle_SetDialogAutoEnd(false);  // the battle waits in DIALOG once the command is over
        Battle_SetMenu(BATTLE_MENU_FIGHT_AIM);
        return bw::instance_first<battle_menu_fight_knife>();
    }
};

TEST(FightDamage, FormulaByDistance) {
    struct Case {
        double atk, def, distance, r;
        double want;
    };
    const double w = 275;
    const Case cases[] = {
        {10, 0, 0, 0, 22},         // dead centre: x 2.2
        {10, 0, 0, 1.999, 26},     // ... with the random part at its top
        {10, 0, 12, 0, 22},        // still the centre band
        {10, 0, 13, 0, 19},        // (1 - 13/275) * 2 * 10 = 19.05
        {10, 0, 137.5, 1, 11},     // half way: factor 1
        {10, 0, w, 1.5, 1},        // at the bar's end the factor is 0, floored to 1
        {10, 0, w + 30, 1.5, 1},   // beyond it negative, floored to 1
        {5, 20, 0, 0, 1},          // DEF above ATK
    };
    for (const Case& c : cases)
        EXPECT_EQ(battle_menu_fight_knife::damage_for(c.atk, c.def, c.distance, w, c.r), c.want)
            << c.atk << " " << c.def << " " << c.distance << " " << c.r;
}

TEST(FightDamage, DigitsAreCentredOnX) {
    const double w = 16;
    EXPECT_EQ(battle_damage::first_digit_x(100, 1, w), 100);
    EXPECT_EQ(battle_damage::first_digit_x(100, 2, w), 92);
    EXPECT_EQ(battle_damage::first_digit_x(100, 3, w) + (w + 1), 100);  // the middle digit stands at x
    EXPECT_EQ(battle_damage::first_digit_x(100, 4, w), 100 - 8 - 17);
}

TEST_F(FightTest, KnifeSweepsTheBoardAndMissesWithoutAPress) {
    battle_menu_fight_knife* k = open_aim();
    ASSERT_NE(k, nullptr);
    battle_board* b = Battle_Board();
    EXPECT_EQ(k->x, b->x);
    EXPECT_EQ(k->depth, -300);
    const double aim_w = bw::Assets::get().sprite(bw::Assets::get().sprite_id("spr_battle_menu_fight_aim"))->width;
    const double start = k->_dir == 180 ? b->x + b->right + aim_w / 2 : b->x - b->left - aim_w / 2;
    EXPECT_EQ(k->_aim_x, start);
    int menu_left_aim = -1;
    for (int f = 1; f <= 100 && menu_left_aim < 0; ++f) {
        frame();
        if (Battle_GetMenu() != BATTLE_MENU_FIGHT_AIM) menu_left_aim = f;
    }
    EXPECT_GE(menu_left_aim, 89);
    EXPECT_LE(menu_left_aim, 92);
    EXPECT_EQ(Battle_GetMenuFightDamage(), -1);
    EXPECT_EQ(bw::instance_number<battle_menu_fight_anim_knife>(), 0);  // a miss shows no slash
    frames(3);  // ANIM and DAMAGE pass without waiting
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_DIALOG);
}

TEST_F(FightTest, StrikeAtTheCentreDealsDoubleDamageAndSlashes) {
    battle_menu_fight_knife* k = open_aim();
    ASSERT_NE(k, nullptr);
    frame();
    Anim_Destroy(k->id, "_aim_x");
    k->_aim_x = k->x;
    frame({{bw::InputKind::KeyDown, bw::vk::enter}});
    frame({{bw::InputKind::KeyUp, bw::vk::enter}});
    const double d = Battle_GetMenuFightDamage();
    EXPECT_GE(d, 22);
    EXPECT_LE(d, 26);
    EXPECT_EQ(k->_input_acceptable, 0);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_FIGHT_ANIM);
    battle_menu_fight_anim_knife* slash = bw::instance_first<battle_menu_fight_anim_knife>();
    ASSERT_NE(slash, nullptr);
    EXPECT_EQ(slash->x, 200);
    EXPECT_EQ(slash->y, 130);
    // The line blinks while the slash plays, then the command ends and the aim fades out.
    const double img = k->_aim_image;
    frames(5);
    EXPECT_NE(k->_aim_image, img);
    frames(50 + 45);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_DIALOG);
    EXPECT_LT(k->image_alpha, 1);
    frames(31);
    EXPECT_EQ(bw::instance_number<battle_menu_fight_knife>(), 0);
}

TEST_F(FightTest, AnEnemyThatSetsZeroStillGetsTheSlash) {
    open_aim();
    Battle_SetMenuFightDamage(0);
    Battle_SetMenuFightAnimTime(-1);  // wait for an explicit end
    ASSERT_EQ(Battle_EndMenuFightAim(), 1);
    EXPECT_EQ(bw::instance_number<battle_menu_fight_anim_knife>(), 1);
    frames(80);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_FIGHT_ANIM);
    EXPECT_EQ(Battle_EndMenuFightAnim(), 1);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_FIGHT_DAMAGE);
    EXPECT_EQ(Battle_EndMenuFightAnim(), 0);
}

TEST_F(FightTest, SettersAcceptOnlyInTheirMenus) {
    Battle_SetMenu(BATTLE_MENU_BUTTON, false);
    EXPECT_EQ(Battle_SetMenuFightAnimTime(10), 0);
    EXPECT_EQ(Battle_SetMenuFightDamageTime(10), 0);
    EXPECT_EQ(Battle_EndMenuFightAim(), 0);
    EXPECT_EQ(Battle_EndMenuFightDamage(), 0);
    EXPECT_EQ(Battle_SetMenuFightDamage(-2), 0);
    EXPECT_EQ(Battle_SetMenuFightDamage(-1), 1);
    Battle_SetMenu(BATTLE_MENU_FIGHT_DAMAGE, false);
    EXPECT_EQ(Battle_SetMenuFightAnimTime(10), 0);
    EXPECT_EQ(Battle_SetMenuFightDamageTime(-2), 0);
    EXPECT_EQ(Battle_SetMenuFightDamageTime(-1), 1);
    EXPECT_EQ(Battle_GetMenuFightDamageTime(), -1);
    // Temporary bonuses feed the player's totals while the battle lasts.
    const double atk = Player_GetAtkTotal();
    EXPECT_EQ(Battle_SetPlayerTempAtk(5), 1);
    EXPECT_EQ(Player_GetAtkTotal(), atk + 5);
    EXPECT_EQ(Battle_SetPlayerTempInv(7), 1);
    EXPECT_EQ(Battle_GetPlayerTempInv(), 7);
}

TEST_F(FightTest, DamageNumberHopsOnceAndRunsTheBarDown) {
    battle_damage* d = bw::instance_create<battle_damage>(320, 100);
    d->damage = 123;
    d->bar_hp_max = 200;
    d->bar_hp_original = 200;
    d->bar_hp_target = 77;
    EXPECT_FALSE(d->visible);
    double lowest = d->y;
    bool rose = false;
    for (int f = 0; f < 50; ++f) {
        frame();
        rose = rose || d->y < 100;
        lowest = std::max(lowest, d->y);
    }
    EXPECT_TRUE(d->visible);
    EXPECT_TRUE(rose);
    EXPECT_EQ(lowest, 100);  // never below its line
    EXPECT_EQ(d->y, 100);
    EXPECT_EQ(d->vspeed(), 0);
    EXPECT_NEAR(d->_bar_hp, 77, 1e-9);
    frames(15);
    EXPECT_EQ(bw::instance_number<battle_damage>(), 0);
}

TEST_F(FightTest, TargetListBarGoesWithItsMenu) {
    Battle_SetMenu(BATTLE_MENU_FIGHT_ENEMY, false);
    battle_menu_fight_hp_bar* bar = bw::instance_create<battle_menu_fight_hp_bar>(0, 0);
    bar->enemy_slot = 0;
    bar->hp_max = 10;
    bar->hp = 5;
    frames(3);
    EXPECT_EQ(bw::instance_number<battle_menu_fight_hp_bar>(), 1);
    Battle_SetMenu(BATTLE_MENU_BUTTON, false);
    frame();
    EXPECT_EQ(bw::instance_number<battle_menu_fight_hp_bar>(), 0);
}

}  // namespace
