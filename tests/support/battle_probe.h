#pragma once
// A scripted enemy and turn for battle tests: they log every hook they hear, and the test says
// how the battle opens and what the turn puts in the turn-info table.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/support.h"

#include "battle/battle.h"
#include "battle/battle_enemy.h"
#include "battle/battle_turn.h"
#include "core/encounter.h"
#include "core/flag.h"
#include "core/macros.h"
#include "gfx/sprite_text.h"
#include "runtime/api.h"
#include "runtime/assets.h"

namespace battle_probe {

inline void load_art(std::initializer_list<const char*> names) {
    if (bw::Assets::get().sprite_id("spr_pixel") < 0)  // made by the boot loader, which tests skip
        bw::Assets::get().add_sprite(bw::gfx::pixel_sprite("spr_pixel"));
    for (const char* n : names) {
        if (bw::Assets::get().sprite_id(n) >= 0) continue;
        bw::gfx::Sprite s;
        if (bw::gfx::load_sprite_text(std::string(BW_SOURCE_DIR) + "/assets/sprites/" + n + ".txt", s))
            bw::Assets::get().add_sprite(std::move(s));
    }
}

inline std::vector<std::string>& hook_log() {
    static std::vector<std::string> log;
    return log;
}

// What the probe turn does in its preparation hook.
inline std::function<void()>& turn_setup() {
    static std::function<void()> f;
    return f;
}

class probe_turn : public battle_turn {
public:
    void on_user(int hook) override {
        hook_log().push_back("turn " + std::to_string(hook));
        if (hook == BATTLE_TURN_EVENT_PREPARATION_START && turn_setup()) turn_setup()();
        battle_turn::on_user(hook);
    }
};

class probe_enemy : public battle_enemy {
public:
    static inline int open_with = BATTLE_STATE_MENU;
    void on_user(int hook) override {
        hook_log().push_back("enemy " + std::to_string(hook));
        if (hook == BATTLE_ENEMY_EVENT_BATTLE_START) Battle_SetNextState(open_with);
        if (hook == BATTLE_ENEMY_EVENT_TURN_PREPARATION_START) bw::instance_create<probe_turn>(0, 0);
    }
};

inline const bool probe_registered =
    bw::register_type<probe_turn, battle_turn>("probe_turn", nullptr) &&
    bw::register_type<probe_enemy, battle_enemy>("probe_enemy", nullptr);

inline constexpr int kProbeEncounter = 7;

// The real game, then straight into the battle room with one probe enemy in slot 1.
class ProbeBattleTest : public bwtest::GameTest {
protected:
    explicit ProbeBattleTest(const std::string& tag) : GameTest(tag) {}
    void SetUp() override {
        load_art({"spr_battle_soul_red", "spr_battle_soul_blue"});
        GameTest::SetUp();
        hook_log().clear();
        turn_setup() = nullptr;
        probe_enemy::open_with = BATTLE_STATE_MENU;
    }
    void enter_battle(int open_with = BATTLE_STATE_MENU) {
        probe_enemy::open_with = open_with;
        Encounter_Set(kProbeEncounter, -1, bw::type_id<probe_enemy>(), -1, "* A probe drifts near.");
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, kProbeEncounter);
        bw::rt().room_goto(bw::rt().room_find("room_battle"));
        frame();
        ASSERT_NE(Battle_Instance(), nullptr);
    }
    // Frames until the state is `state`, at most `limit`; the frames run, or -1.
    int run_until_state(int state, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (Battle_GetState() == state) return i;
            frame();
        }
        return Battle_GetState() == state ? limit : -1;
    }
    std::vector<bw::InputEvent> hold(int key) { return {{bw::InputKind::KeyDown, key}}; }
    std::vector<bw::InputEvent> release(int key) { return {{bw::InputKind::KeyUp, key}}; }
};

}  // namespace battle_probe
