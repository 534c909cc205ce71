#pragma once
// The boss battle as the game runs it: encounter 0 straight into the battle room, with the
// boss's art loaded (tests do not run the boot loader).
#include <initializer_list>
#include <string>

#include "support/support.h"

#include "battle/battle.h"
#include "boss/battle_vesk.h"
#include "boss/vesk_body.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/item.h"
#include "core/macros.h"
#include "gfx/sprite_text.h"
#include "presentation/anim.h"
#include "runtime/api.h"
#include "runtime/assets.h"

namespace bwtest {

inline constexpr int kInventorySlots = 8;

inline void load_boss_sprites(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (bw::Assets::get().sprite_id(n) >= 0) continue;
        bw::gfx::Sprite s;
        if (bw::gfx::load_sprite_text(std::string(BW_SOURCE_DIR) + "/assets/sprites/" + n + ".txt", s))
            bw::Assets::get().add_sprite(std::move(s));
    }
}

class BossTest : public GameTest {
protected:
    explicit BossTest(const std::string& tag) : GameTest(tag) {}
    void SetUp() override {
        load_boss_sprites({"spr_battle_soul_red", "spr_vesk_head", "spr_vesk_head2", "spr_vesk_body", "spr_vesk_body2",
                      "spr_vesk_leg", "spr_dravik", "spr_face_vesk_0", "spr_face_vesk_1", "spr_face_vesk_2",
                      "spr_face_vesk_3", "spr_face_vesk_4", "spr_face_vesk_5", "spr_qt", "spr_xy", "spr_tm",
                           "spr_xh", "spr_3cj", "spr_plate_green"});
        GameTest::SetUp();
    }
    // From the back: each removal packs the later slots forward.
    static void empty_inventory() {
        for (int s = kInventorySlots - 1; s >= 0; --s) Item_Set(s, -1);
    }
    void enter_battle(double difficulty = 0, bool clear_items = true) {
        if (clear_items) empty_inventory();
        nd = difficulty;
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, 0);
        bw::rt().room_goto(bw::rt().room_find("room_battle"));
        frame();
        ASSERT_NE(Battle_Instance(), nullptr);
        ASSERT_NE(boss(), nullptr);
    }
    static battle_vesk* boss() { return bw::instance_first<battle_vesk>(); }
    static vesk_leg* leg() { return bw::instance_first<vesk_leg>(); }
    static vesk_body* body() { return bw::instance_first<vesk_body>(); }
    static vesk_head* head() { return bw::instance_first<vesk_head>(); }
    // Whatever the opening has done to the body, put it back at rest.
    static void body_at_rest() {
        bw::instance_destroy_all(bw::TypeRegistry::get().find("battle_turn")->id);
        const int l = leg()->id;
        bw::with_each<kern_anim>([l](kern_anim* a) { if (a->_inst == l) bw::instance_destroy(a); });
        leg()->x = 320;
        leg()->y = 215;
        body()->xx = body()->yy = 0;
        head()->jd = 0;
        head()->alarm[0] = -1;
    }
};

}  // namespace bwtest
