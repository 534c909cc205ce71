// The boss enemy: his body, his slot data, the inventory he hands out, the dodge, the check
// text and the turn dispatch.
#include <cmath>

#include "support/boss_fixture.h"

#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "boss/mechanics.h"
#include "presentation/dialog.h"
#include "presentation/face.h"

namespace {

using bwtest::BossTest;

// Checks the boss enemy in a running battle or, for the inventory, by creating him directly. Tests
// of his decisions first write the menu choice or turn number into the battle instance and then
// fire the matching enemy event on him, because his handlers read those fields. Movement starts
// from body_at_rest() and is measured frame by frame: the leg carries torso and head, so a dodge
// that moves the leg moves the whole figure.
class VeskTest : public BossTest {
protected:
    VeskTest() : BossTest("vesk") {}
    static int count(const char* type) {
        // An unknown name gives -1 rather than 0, so a misspelt type cannot pass for one without
        // instances.
        const bw::ObjectType* t = bw::TypeRegistry::get().find(type);
        return t ? bw::instance_number(t->id) : -1;
    }
    // The lookup is used without a check, so the name must be a registered type.
    static int type(const char* name) { return bw::TypeRegistry::get().find(name)->id; }
};

TEST_F(VeskTest, AppearsWithBodyMechanicsAndSlotData) {
    enter_battle();
    battle_vesk* v = boss();
    EXPECT_EQ(v->_enemy_slot, 1);
    EXPECT_EQ(v->hp, 2000);
    EXPECT_EQ(v->hp_max, 2000);
    EXPECT_EQ(shanghai, 1);
    for (const char* t : {"vesk_head", "vesk_body", "vesk_leg", "battle_dravik", "battle_kr", "battle_bonewall_up",
                          "battle_bonewall_down", "battle_bonewall_left", "battle_bonewall_right"})
        EXPECT_EQ(count(t), 1) << t;
    EXPECT_EQ(bw::instance_first<battle_dravik>()->x, 60);
    EXPECT_EQ(bw::instance_first<battle_dravik>()->y, 215);
    EXPECT_EQ(Battle_GetEnemyName(1), "* vesk");
    EXPECT_EQ(Battle_GetEnemyActionNumber(1), 1);
    EXPECT_EQ(Battle_GetEnemyActionName(1, 0), "* 查看");
    EXPECT_EQ(Battle_GetEnemyCenterPosX(1), 320);
    EXPECT_EQ(Battle_GetEnemyCenterPosY(1), 170);
    EXPECT_EQ(Battle_GetEnemyDEF(1), 0);
    EXPECT_EQ(Battle_IsMenuMercyFleeEnabled(), 0);
    // The fight opens with a turn, never with the menu.
    EXPECT_NE(Battle_GetState(), BATTLE_STATE_MENU);
}

TEST_F(VeskTest, InventoryFollowsTheDifficulty) {
    // Difficulty 1 drops the last three items of difficulty 0, and difficulty 2 drops item_trb as
    // well.
    const struct {
        double nd;
        std::vector<const char*> items;
    } cases[] = {
        {0, {"item_dp", "item_trb", "item_zdj", "item_gt", "item_mb", "item_quill", "item_oskel", "item_marlo"}},
        {1, {"item_dp", "item_trb", "item_zdj", "item_gt", "item_mb"}},
        {2, {"item_dp", "item_zdj", "item_gt", "item_mb"}},
    };
    for (const auto& c : cases) {
        // The boss hands out his items when he is created, so the old one goes, the inventory is
        // emptied and nd is set before the new one is made. Items left over would shift the slots
        // compared below.
        bw::instance_destroy_all(bw::type_id<battle_vesk>());
        empty_inventory();
        nd = c.nd;
        bw::instance_create<battle_vesk>(320, 240, -200);
        ASSERT_EQ(Item_GetNumber(), double(c.items.size())) << "nd " << c.nd;
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(Item_Get(double(i)), type(c.items[i])) << c.nd << " " << i;
    }
}

TEST_F(VeskTest, AFullInventoryTakesNoMore) {
    empty_inventory();
    // Six items leave room for two of the eight that difficulty 0 hands out. The first two land in
    // slots 6 and 7, the rest are refused and slot 5 keeps its item.
    for (int s = 0; s < 6; ++s) Item_Add(type("item_gt"));
    nd = 0;
    bw::instance_create<battle_vesk>(320, 240, -200);
    EXPECT_EQ(Item_GetNumber(), 8);
    EXPECT_EQ(Item_Get(5), type("item_gt"));
    EXPECT_EQ(Item_Get(6), type("item_dp"));
    EXPECT_EQ(Item_Get(7), type("item_trb"));
}

TEST_F(VeskTest, HeadAndTorsoStandOnTheLegAndBobOnceStarted) {
    enter_battle();
    body_at_rest();
    leg()->x = 400;
    // The torso's own offset xx is added to the leg's x: 400 + 5 = 405, and the head follows it.
    body()->xx = 5;
    frames(2);  // the head reads the torso's height of the frame before
    EXPECT_EQ(head()->x, 405);
    EXPECT_EQ(body()->x, 405);
    // The leading 1 is cos(0), the bob at rest. The torso stands at 1 + 215 - 44 = 172, and the
    // head builds on that 172: 1 + 172 - 53 = 120.
    EXPECT_EQ(body()->y, 1 + 215 - 44);
    EXPECT_EQ(head()->y, 1 + 172 - 53);

    // An alarm of 1 fires in the next frame and starts the bob. From then on jd grows by 0.03 a
    // frame.
    head()->alarm[0] = 1;
    double low = 1e9, high = -1e9;
    // 210 frames bring jd to 6.3, just over one full turn of 2 pi, so both the highest and the
    // lowest point are met.
    for (int f = 0; f < 210; ++f) {
        frame();
        low = std::min(low, body()->y);
        high = std::max(high, body()->y);
    }
    EXPECT_NEAR(head()->jd, 210 * 0.03, 1e-9);
    EXPECT_NEAR(high - low, 2, 0.01);  // one pixel up and down
    // The torso is placed before jd grows in the same frame, so its height belongs to the previous
    // value, 6.27 here and not 6.3.
    EXPECT_NEAR(body()->y, std::cos(head()->jd - 0.03) + 215 - 44, 1e-9);
}

TEST_F(VeskTest, EveryFightIsDodged) {
    enter_battle();
    body_at_rest();
    battle* b = Battle_Instance();
    // The event handler looks at the current menu, so it is set before the event is fired.
    b->_menu = BATTLE_MENU_FIGHT_ANIM;
    b->_menu_fight_damage = 9999;  // a perfect aim
    boss()->on_user(BATTLE_ENEMY_EVENT_MENU_SWITCH);
    EXPECT_EQ(b->_menu_fight_damage, 0);
    EXPECT_EQ(b->_menu_fight_damage_time, 60);
    double peak = 0;
    int back_at = -1;
    for (int f = 1; f <= 80; ++f) {
        frame();
        peak = std::max(peak, leg()->x);
        // The leg is 70 to the right of 320 by frame 15. The peak checked below is also 390, so it
        // never goes beyond that.
        if (f == 15) {
            EXPECT_NEAR(leg()->x, 390, 1e-6);
        }
        // The leg also stands at 320 before it sets off; looking only after frame 50 keeps that
        // from counting as the return.
        if (f > 50 && back_at < 0 && std::fabs(leg()->x - 320) < 1e-6) back_at = f;
        if (f == 1) {
            const bw::ObjectType* t = bw::TypeRegistry::get().find("battle_damage");
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(bw::instance_number(t->id), 1);
            bw::value dmg, target;
            bw::Instance* shown = bw::rt().nth(t->id, 0);
            // The fields are read by name, through the generic instance. A target of 2000 means
            // the health bar does not move.
            shown->get_field("damage", dmg);
            shown->get_field("bar_hp_target", target);
            EXPECT_EQ(dmg.num(), 0);
            EXPECT_EQ(target.num(), 2000);
            EXPECT_EQ(shown->y, boss()->y - 170);
        }
    }
    EXPECT_NEAR(peak, 390, 1e-6);
    EXPECT_GE(back_at, 64);
    EXPECT_LE(back_at, 66);
    EXPECT_EQ(head()->x, leg()->x);
    EXPECT_EQ(boss()->hp, 2000);
}

TEST_F(VeskTest, OtherMenusCauseNoDodge) {
    enter_battle();
    body_at_rest();
    Battle_Instance()->_menu = BATTLE_MENU_FIGHT_AIM;
    boss()->on_user(BATTLE_ENEMY_EVENT_MENU_SWITCH);
    // -1 is an alarm that is not running, so neither the leg nor the boss has a movement pending.
    EXPECT_EQ(leg()->alarm[0], -1);
    EXPECT_EQ(boss()->alarm[0], -1);
}

TEST_F(VeskTest, TheCheckHasAFarewellAtTheLastStand) {
    for (double turn : {0.0, 3.0, 7.0}) {
        const std::string t = Vesk_CheckText(turn);
        EXPECT_NE(t.find("ATK 1 DEF 1"), std::string::npos) << turn;
        EXPECT_NE(t.find("{speed 10}"), std::string::npos) << turn;
        EXPECT_EQ(t.find("{clear}"), std::string::npos) << turn;
    }
    const std::string last = Vesk_CheckText(8);
    EXPECT_EQ(last.find("ATK"), std::string::npos);
    EXPECT_NE(last.find("{pause}{clear}"), std::string::npos);

    enter_battle();
    battle* b = Battle_Instance();
    // The dialog is emptied first, so that any text found afterwards must come from the event.
    Dialog_Clear();
    b->_menu_choice_button = BATTLE_MENU_BUTTON_ACT;
    b->_menu_choice_action = 0;
    b->_turn_number = 8;
    boss()->on_user(BATTLE_ENEMY_EVENT_MENU_END);
    EXPECT_EQ(Dialog_Get(), last);
    Dialog_Clear();
    // Turn and action index stay as they were; the changed button alone must keep the check text
    // away.
    b->_menu_choice_button = BATTLE_MENU_BUTTON_FIGHT;
    boss()->on_user(BATTLE_ENEMY_EVENT_MENU_END);
    EXPECT_EQ(Dialog_IsEmpty(), 1);
}

TEST_F(VeskTest, TurnNumbersPickTheirTurns) {
    EXPECT_EQ(Vesk_TurnType(0), "battle_turn_start");
    EXPECT_EQ(Vesk_TurnType(1), "battle_turn_1");
    EXPECT_EQ(Vesk_TurnType(8), "battle_turn_8");
    EXPECT_EQ(Vesk_TurnType(10), "battle_turn_10");
    EXPECT_EQ(Vesk_TurnType(11), "");
    EXPECT_EQ(Vesk_TurnType(-1), "");
    // Turn numbers are doubles, so a fraction can arrive and must not be rounded to turn 2 or 3.
    EXPECT_EQ(Vesk_TurnType(2.5), "");
}

TEST_F(VeskTest, AnItemAtTheLastStandSkipsTheAttack) {
    enter_battle();
    body_at_rest();
    battle* b = Battle_Instance();
    const int turns = bw::TypeRegistry::get().find("battle_turn")->id;
    b->_turn_number = 8;
    b->_menu_choice_button = BATTLE_MENU_BUTTON_ITEM;
    boss()->on_user(BATTLE_ENEMY_EVENT_TURN_PREPARATION_START);
    // The number steps back from 8 to 7, so an advance by one leads to turn 8 again and using an
    // item does not use up the last stand.
    EXPECT_EQ(Battle_GetTurnNumber(), 7);
    EXPECT_EQ(bw::instance_number(turns), 0);

    // Turn 9 has a type of its own here, so any other choice creates it.
    b->_turn_number = 9;
    b->_menu_choice_button = BATTLE_MENU_BUTTON_FIGHT;
    boss()->on_user(BATTLE_ENEMY_EVENT_TURN_PREPARATION_START);
    EXPECT_EQ(bw::instance_number(bw::type_id<battle_turn_9>()), 1);
    EXPECT_EQ(Battle_GetTurnNumber(), 9);
}

TEST_F(VeskTest, ALostHitProxyComesBackAtTheSoul) {
    enter_battle();
    frame();
    ASSERT_EQ(bw::instance_number<battle_pdd>(), 1);
    bw::instance_destroy_all(bw::type_id<battle_pdd>());
    battle_soul* s = Battle_Soul();
    ASSERT_NE(s, nullptr);
    // The soul is moved away from where the old proxy was, so a new one made at the old place
    // would fail.
    s->x = 250;
    s->y = 300;
    frame();
    ASSERT_EQ(bw::instance_number<battle_pdd>(), 1);
    battle_pdd* p = bw::instance_first<battle_pdd>();
    EXPECT_EQ(p->depth, -10000);
    EXPECT_EQ(p->image_alpha, 0);
    // Compared with the soul's present position rather than 250 and 300, as the frame may have
    // moved the soul too.
    EXPECT_NEAR(p->x, Battle_Soul()->x, 1e-9);
    EXPECT_NEAR(p->y, Battle_Soul()->y, 1e-9);
}

TEST_F(VeskTest, ThePortraitHasSixTalkingExpressions) {
    ASSERT_EQ(Face_GetType(1), bw::type_id<face_vesk>());
    face_vesk* f = bw::instance_create<face_vesk>(100, 100);
    for (int e = 0; e < VESK_FACE_EXPRESSIONS; ++e) {
        const int want = bw::Assets::get().sprite_id("spr_face_vesk_" + std::to_string(e));
        // A negative id means the sprite was not loaded, and comparing against it would say
        // nothing about the expression.
        ASSERT_GE(want, 0);
        f->emotion = e;
        f->talking = 0;
        // animate() is called directly, without a frame. Talking changes the animation speed and
        // leaves the sprite alone.
        f->animate();
        EXPECT_EQ(f->sprite_index, want);
        EXPECT_EQ(f->image_speed, 0);
        f->talking = 1;
        f->animate();
        EXPECT_EQ(f->sprite_index, want);
        EXPECT_EQ(f->image_speed, 0.7);
    }
}

}  // namespace
