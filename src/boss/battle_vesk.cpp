/*
 * Carries the boss's side of the fight. Creation sets up his parts, the damage value and the
 * items; after that the battle's hooks drive him. When the menu switches to the FIGHT animation,
 * dodge() zeroes the battle's pending damage and sets an alarm, and show_damage() then reads that
 * same field back to make the damage display. When a turn is prepared, the turn number becomes a
 * type name, then a type, then a new turn object.
 */
#include "boss/battle_vesk.h"

#include "battle/battle_menu_fight.h"

#include <array>

#include "battle/battle.h"
#include "battle/battle_bullet.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "boss/mechanics.h"
#include "boss/vesk_body.h"
#include "core/item.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "runtime/api.h"

BW_REGISTER(battle_vesk, battle_enemy) { f.add("hp_max", &battle_vesk::hp_max).add("hp", &battle_vesk::hp); }
BW_REGISTER(battle_turn_9, battle_turn) {}
BW_REGISTER(battle_turn_10, battle_turn) {}

namespace {

constexpr int kBossSlot = 1;
// kDodge is a room x position; the other three are frame counts.
constexpr double kDodge = 70, kDodgeFrames = 15, kDodgeReturn = 50, kDamageShown = 60;

using bw::type_named;

void set_sound_gain(const char* name, double gain) {
    bw::audio::Mixer& m = bw::rt().mixer();
    const int id = m.sound_id(name);
    if (id >= 0) m.set_gain(id, gain, 0);
}

}  // namespace

std::string Vesk_TurnType(double turn) {
    // The index is the turn number, so the order matters: 0 gives battle_turn_start, 8 gives
    // battle_turn_8.
    static const std::array<const char*, 11> kTurns = {
        "battle_turn_start", "battle_turn_1", "battle_turn_2", "battle_turn_3", "battle_turn_4", "battle_turn_5",
        "battle_turn_6",     "battle_turn_7", "battle_turn_8", "battle_turn_9", "battle_turn_10"};
    // The range is tested before the cast to int. A fraction has no turn: 2.5 casts to 2, which
    // differs, so the result is "".
    if (turn < 0 || turn >= double(kTurns.size()) || turn != double(int(turn))) return "";
    return kTurns[size_t(turn)];
}

std::string Vesk_CheckText(double turn) {
    if (turn == 8) return Lang_GetString("boss.act.check.final");
    return Lang_GetString("boss.act.check");
}

// Difficulty 0 gives eight items, 2 gives four, other values five. Nothing is cleared first, so a
// second call adds the items again.
void Vesk_FillInventory(double difficulty) {
    auto add = [](const char* name) {
        // A missing type is logged and skipped; the remaining items are still added.
        const int t = type_named(name);
        if (t < 0) Console_OutputLine(std::string("Boss inventory: item type \"") + name + "\" is missing.");
        else Item_Add(t);
    };
    add("item_dp");
    if (difficulty != 2) add("item_trb");
    add("item_zdj");
    add("item_gt");
    add("item_mb");
    if (difficulty == 0) {
        add("item_quill");
        add("item_oskel");
        add("item_marlo");
    }
}

void battle_vesk::on_create() {
    battle_enemy::on_create();
    bw::instance_create<vesk_head>(320, 118, 0);
    bw::instance_create<vesk_body>(320, 171, 0);
    bw::instance_create<vesk_leg>(320, 215, 0);
    bw::instance_create<battle_dravik>(60, 215, 0);
    bw::instance_create<battle_kr>(0, 0, 0);
    bw::instance_create<battle_bonewall_up>(0, 0);
    bw::instance_create<battle_bonewall_down>(0, 0);
    bw::instance_create<battle_bonewall_left>(0, 0);
    bw::instance_create<battle_bonewall_right>(0, 0);
    // HP lost per hit of the plain board bullets and tridents.
    shanghai = 1;
    hp_max = hp = 2000;
    set_sound_gain("snd_blaster_beam", 1);
    set_sound_gain("snd_blaster_intro", 1);
    Vesk_FillInventory(nd);
}

void battle_vesk::on_step() {
    // Cannon beams test for a hit against battle_pdd, so it is made again whenever it is gone, at
    // the soul's position or at 0, 0 without a soul.
    if (bw::instance_exists(bw::type_id<battle_pdd>())) return;
    battle_soul* s = Battle_Soul();
    bw::instance_create<battle_pdd>(s ? s->x : 0, s ? s->y : 0, -10000);
}

void battle_vesk::on_alarm(int timer) {
    if (timer == 0) show_damage();
}

void battle_vesk::dodge() {
    if (battle* b = Battle_Instance()) {
        // Whatever the aim produced: he is never where the slash lands.
        b->_menu_fight_damage = 0;
        b->_menu_fight_damage_time = kDamageShown;
    }
    // Only the leg is moved here: from its starting x of 320 it slides to 70 in 15 frames, and its
    // own alarm follows at 50, well after the slide.
    if (vesk_leg* leg = bw::instance_first<vesk_leg>()) {
        leg->alarm[0] = int(kDodgeReturn);
        Anim_New(leg->id, "x", ANIM_TWEEN_LINEAR, ANIM_EASE_OUT, leg->x, kDodge, kDodgeFrames);
    }
    alarm[0] = 1;
}

void battle_vesk::show_damage() {
    battle* b = Battle_Instance();
    const double damage = b ? b->_menu_fight_damage : 0;
    // Clamped at zero: 2000 HP less 2500 would show 0. After a dodge the damage is 0, so the bar
    // stays at 2000 and no sound plays.
    double target = hp - damage;
    if (target <= 0) target = 0;
    battle_damage* d = bw::instance_create<battle_damage>(x, y - 170, -300);
    d->damage = damage;
    d->bar_hp_max = hp_max;
    d->bar_hp_original = hp;
    d->bar_hp_target = target;
    // Written only after the bar has taken the old value as its starting point.
    hp = target;
    if (damage > 0) bw::play_sound("snd_damage");
}

void battle_vesk::on_user(int hook) {
    switch (hook) {
    case BATTLE_ENEMY_EVENT_INIT: {
        // Without an assigned slot (negative) he takes slot 1.
        const double slot = _enemy_slot >= 0 ? _enemy_slot : kBossSlot;
        Battle_SetEnemyName(slot, Lang_GetString("boss.name"));
        Battle_SetEnemyActionNumber(slot, 1);
        Battle_SetEnemyActionName(slot, 0, Lang_GetString("boss.act.check.name"));
        Battle_SetEnemyCenterPos(slot, 320, 170);
        Battle_SetMenuMercyFleeEnabled(0);
        break;
    }
    case BATTLE_ENEMY_EVENT_BATTLE_START:
        Battle_SetNextState(BATTLE_STATE_TURN_PREPARATION);
        break;
    case BATTLE_ENEMY_EVENT_MENU_SWITCH:
        if (Battle_GetMenu() == BATTLE_MENU_FIGHT_ANIM) dodge();
        break;
    case BATTLE_ENEMY_EVENT_MENU_END:
        // Action 0 is the check, the one action named at INIT.
        if (Battle_GetMenuChoiceButton() == BATTLE_MENU_BUTTON_ACT && Battle_GetMenuChoiceAction() == 0)
            Dialog_Add(bw::value(Vesk_CheckText(Battle_GetTurnNumber())));
        break;
    case BATTLE_ENEMY_EVENT_TURN_PREPARATION_START: {
        const double turn = Battle_GetTurnNumber();
        // Using an item at turn 8 leaves before any turn object is made, and does so each time;
        // another button lets battle_turn_8 start.
        if (turn == 8 && Battle_GetMenuChoiceButton() == BATTLE_MENU_BUTTON_ITEM) {
            // A heal before the last stand: no attack, and the turn comes round again.
            Battle_SetTurnNumber(7);
            break;
        }
        const std::string name = Vesk_TurnType(turn);
        // A number without a turn passes quietly, while a known name without a type is logged
        // below.
        if (name.empty()) break;
        const int type = type_named(name);
        if (type < 0) {
            Console_OutputLine("Boss: turn type \"" + name + "\" is missing; the turn passes without an attack.");
            break;
        }
        bw::instance_create(0, 0, 0, type);
        break;
    }
    default: break;
    }
}
