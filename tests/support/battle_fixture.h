#pragma once
// A battle room with one silent stand-in enemy (so the victory check stays quiet), the art the
// battle tests measure, and a hit proxy on the soul.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/battle_art.h"
#include "support/support.h"

#include "battle/battle.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/macros.h"
#include "core/player.h"
#include "runtime/api.h"
#include "runtime/assets.h"

// An enemy that reacts to nothing; registered once for every test binary that includes this.
class test_quiet_enemy : public battle_enemy {
public:
    void on_draw() override {}
};
inline const bool test_quiet_enemy_registered =
    bw::register_type<test_quiet_enemy, battle_enemy>("test_quiet_enemy", nullptr);

namespace bwtest {

class ArenaTest : public GameTest {
protected:
    explicit ArenaTest(const std::string& tag) : GameTest(tag) {}
    void SetUp() override {
        load_sprites({"spr_battle_soul_red", "spr_battle_bonepart", "spr_battle_boneconepart",
                      "spr_battle_bonewall_up", "spr_battle_bonewall_down", "spr_battle_bonewall_left",
                      "spr_battle_bonewall_right", "spr_battle_menu_fight_bg", "spr_battle_menu_fight_aim",
                      "spr_battle_menu_fight_anim_knife", "spr_battle_damage", "spr_battle_damage_miss",
                      "spr_battle_result_flee"});
        GameTest::SetUp();
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, -1);
        bw::rt().room_goto(bw::rt().room_find("room_battle"));
        frame();  // the room is built: controller, board, soul; nobody has stepped yet
        ASSERT_NE(Battle_Instance(), nullptr);
        ASSERT_EQ(Battle_SetEnemy(bw::type_id<test_quiet_enemy>(), 0), 1);
        shanghai = 1;
        frame();
    }
    // Puts the soul (and its hit proxy) at (x, y).
    void place_soul(double x, double y) {
        battle_soul* s = Battle_Soul();
        ASSERT_NE(s, nullptr);
        s->x = s->xprevious = x;
        s->y = s->yprevious = y;
        const int proxy = proxy_type();
        if (!bw::instance_exists(proxy)) bw::rt().create(proxy, x, y, -10000);
        bw::rt().each(proxy, [&](bw::Instance* p) { p->x = x; p->y = y; });
    }
    static int proxy_type() { return bw::TypeRegistry::get().find("battle_pdd")->id; }
    // A running turn that only ends when told to.
    void enter_turn() {
        Battle_SetState(BATTLE_STATE_TURN);
        Battle_SetTurnTime(-1);
    }
    static double hp() { return Player_GetHp(); }
};

}  // namespace bwtest
