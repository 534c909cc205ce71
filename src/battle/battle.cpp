// The battle controller and its state machine.
#include "battle/battle.h"

#include <cmath>
#include <span>

#include "battle/battle_board.h"
#include "battle/battle_button.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "battle/battle_turn.h"
#include "core/encounter.h"
#include "core/flag.h"
#include "core/macros.h"
#include "core/player.h"
#include "core/world.h"
#include "battle/battle_menu.h"
#include "battle/battle_result.h"
#include "presentation/anim.h"
#include "presentation/bgm.h"
#include "presentation/console.h"
#include "presentation/dialog.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/scripts.h"


namespace {

// Runs a fight as a cycle of states: menu, dialog, turn preparation, turn, board reset, then the
// menu again. Battle_SetState enters a state, notes the usual successor in _state_next and tells
// the enemies and the turn object; on_step watches for the condition that ends the state, and the
// Battle_End functions send the closing hooks before moving on. Hooks may change the successor or
// end the battle, so the functions look the battle up afresh instead of keeping a pointer. Timing
// and board geometry travel from the turn to this code through the _turn_info map.
constexpr int kMusicSlot = 5;
// These are the on_user numbers an enemy receives; an enemy type tells the phases apart by them
// alone, so they must stay in step with the enemies' own handlers.
constexpr int kEnemyHookBattleStart = 1, kEnemyHookMenuStart = 2, kEnemyHookDialogStart = 6,
              kEnemyHookDialogEnd = 7, kEnemyHookPrepStart = 8, kEnemyHookPrepEnd = 9, kEnemyHookTurnStart = 10,
              kEnemyHookTurnEnd = 11, kEnemyHookResetStart = 12, kEnemyHookResetEnd = 13;
constexpr int kBulletHookTurnEnd = 1;
constexpr int kMenuButton = 0;

using bw::type_named;

// Slots hold ids rather than pointers, so an enemy destroyed in the meantime gives null here
// instead of a dangling pointer. The slot is not range checked: it must lie in
// 0..BATTLE_ENEMY_SLOTS-1.
bw::Instance* enemy_in(const battle& b, int slot) {
    const int id = b._enemy[size_t(slot)];
    return id == bw::kNoone ? nullptr : bw::rt().find(id);
}

// Enemy hooks go to each occupied slot in slot order.
void enemy_event(int hook) {
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s) {
        // Looked up again for each slot because the previous enemy's hook may have ended the
        // battle; the remaining slots are then skipped.
        battle* b = Battle_Instance();
        if (!b) return;
        if (bw::Instance* e = enemy_in(*b, s)) e->on_user(hook);
    }
}

// Goes by living instances, not by filled slots: a slot that still holds the id of a destroyed
// enemy counts as empty.
bool any_enemy(const battle& b) {
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s)
        if (enemy_in(b, s)) return true;
    return false;
}

// Finds the type by its registered name, so this file needs no class for it; an unknown name does
// nothing.
void each_of(const char* type_name, int hook) {
    const int t = type_named(type_name);
    if (t != bw::kNone) bw::rt().each(t, [hook](bw::Instance* i) { i->on_user(hook); });
}

// One field of the board toward `target`; in speed mode the duration follows the distance.
void tween_field(battle_board& board, const char* field, double start, double target, double tween, double ease,
                 double mode, double speed, double duration) {
    // In speed mode (mode 0) a move from 65 to 283 at speed 10 is a change of 218, so 21.8 is
    // rounded to 22 frames. Speed 0 gives 0 frames instead of a division by zero.
    const double change = target - start;
    double frames = duration;
    if (mode == 0) frames = speed != 0 ? std::round(std::fabs(change / speed)) : 0;
    Anim_Create(board.id, field, tween, ease, start, change, frames);
}

// Tweens the board toward the geometry stored under keys base..base+15.
void tween_board(int base) {
    battle_board* board = Battle_Board();
    if (!board) return;
    auto info = [base](int k, double def) { return Battle_GetTurnInfo(base + k, def); };
    const double tx = info(0, 320), ty = info(1, 320);
    const double tu = info(2, 65), td = info(3, 65), tl = info(4, 283), tr = info(5, 283);
    const double mt = info(6, 0), me = info(7, 1), mm = info(8, 0), ms = info(9, 10), md = info(10, 30);
    const double st = info(11, 0), se = info(12, 1), sm = info(13, 0), ss = info(14, 10), sd = info(15, 30);
    tween_field(*board, "x", board->x, tx, mt, me, mm, ms, md);
    tween_field(*board, "y", board->y, ty, mt, me, mm, ms, md);
    tween_field(*board, "up", board->up, tu, st, se, sm, ss, sd);
    tween_field(*board, "down", board->down, td, st, se, sm, ss, sd);
    tween_field(*board, "left", board->left, tl, st, se, sm, ss, sd);
    tween_field(*board, "right", board->right, tr, st, se, sm, ss, sd);
}

// The getters look the battle up when they are called instead of capturing it, so a key that
// outlives the battle reads -1. The two hp keys come from the flags and need no battle.
void add_trace_keys() {
    auto field = [](auto get) {
        return [get]() -> bw::value {
            battle* b = Battle_Instance();
            return b ? bw::value(get(*b)) : bw::value(-1.0);
        };
    };
    bw::rt().add_trace_key("battle_state", field([](battle& b) { return double(b._state); }));
    bw::rt().add_trace_key("turn", field([](battle& b) { return b._turn_number; }));
    bw::rt().add_trace_key("menu", field([](battle& b) { return double(b._menu); }));
    bw::rt().add_trace_key("hp", [] { return Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP); });
    bw::rt().add_trace_key("hp_max", [] { return Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP_MAX); });
}

}  // namespace

battle* Battle_Instance() { return bw::instance_first<battle>(); }

void battle::on_create() {
    _encounter = int(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, -1).num());
    // Only the enemy types are noted here; on_room_start hands them to Battle_SetEnemy once the
    // board and the buttons exist.
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s) _enemy_object[size_t(s)] = int(Encounter_GetEnemy(_encounter, s));
    _menu_mercy_flee_enabled = Encounter_IsMenuMercyFleeEnabled(_encounter) ? 1 : 0;
    _menu_dialog = Encounter_GetMenuDialog(_encounter);
    add_trace_keys();
}

void battle::on_room_start() {
    // The board, the interface and the soul come before the enemies and the first state, so the
    // hooks sent further down already find them.
    bw::instance_create<battle_fader>(0, 0);
    bw::instance_create<battle_board>(320, 320, -600);
    bw::instance_create<battle_ui>(0, 0);
    bw::instance_create<battle_button_fight>(32, 432);
    bw::instance_create<battle_button_act>(185, 432);
    bw::instance_create<battle_button_item>(345, 432);
    bw::instance_create<battle_button_mercy>(500, 432);
    Battle_SetSoul(bw::type_id<battle_soul_red>());

    const double bgm = Encounter_GetBGM(_encounter);
    // A negative number starts no music, and neither does one the mixer has no sound for.
    if (bgm >= 0 && bw::rt().mixer().sound(int(bgm))) BGM_Play(kMusicSlot, bgm, true);

    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s) {
        const int t = _enemy_object[size_t(s)];
        if (t == bw::kNone) continue;
        Battle_SetEnemy(t, s);  // refuses what is not an enemy
    }

    // Set before the start hook so that an enemy can choose another opening state with
    // Battle_SetNextState; set afterwards, it would overwrite that choice.
    Battle_SetNextState(BATTLE_STATE_MENU);
    enemy_event(kEnemyHookBattleStart);
    Battle_GotoNextState();
    Console_OutputLine("Battle initialized. Encounter ID " + std::to_string(_encounter) + ".");
}

void battle::on_step() {
    // Every block reads the state afresh, so a transition lets later blocks run this frame.
    if (_state == BATTLE_STATE_MENU) Battle_MenuStep();
    // The menu step can end the battle, and nothing below may then touch its fields.
    if (!alive()) return;

    if (_state == BATTLE_STATE_DIALOG && !bw::rt().find(_dialog[0])) {
        if (!Dialog_IsEmpty())
            Battle_SetDialog(Dialog_Get() + "{pause}{end}");
        else if (_dialog_auto_end > 0)
            Battle_EndDialog();
    }

    // Preparation ends by itself only when the enemies' dialog is gone and the board has stopped
    // moving, so the turn does not start in a half-moved arena.
    if (_state == BATTLE_STATE_TURN_PREPARATION && _dialog_enemy_auto_end > 0 &&
        !bw::instance_exists(bw::type_id<battle_dialog_enemy>()) && !Battle_IsBoardTransforming())
        Battle_EndTurnPreparation();

    if (_state == BATTLE_STATE_TURN) {
        // A time of 2 counts down to 1 and 0 in two steps and ends the turn in the third. A
        // negative time matches neither branch, so such a turn lasts until something calls
        // Battle_EndTurn or changes the time.
        if (_turn_time > 0)
            _turn_time -= 1;
        else if (_turn_time == 0)
            Battle_EndTurn();
    }

    if (_state == BATTLE_STATE_BOARD_RESET && !Battle_IsBoardTransforming()) {
        enemy_event(kEnemyHookResetEnd);
        Battle_GotoNextState();
    }

    if (_state == BATTLE_STATE_RESULT && !bw::rt().find(_dialog[0])) Battle_End();
    // The blocks above may have removed the battle or changed the room; the victory check must not
    // run for a fight that is already being left.
    if (!alive() || bw::rt().room() != bw::rt().frame_room()) return;

    // Checked in every state but the result, so the last enemy can vanish at any point of the
    // round. An encounter that placed no enemy is won on the first step that gets here.
    if (_state != BATTLE_STATE_RESULT && !any_enemy(*this)) {
        Battle_ResultVictory();
    }
}

void battle::on_cleanup() { _turn_info.clear(); }

int Battle_GetState() {
    battle* b = Battle_Instance();
    return b ? b->_state : -1;
}

int Battle_SetState(int state) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    // Stored before the hooks run, so they read the new state. Each case likewise sets _state_next
    // before its hooks, which lets a hook redirect the cycle. A state without a case, such as the
    // result, is entered with no further work and keeps the old successor.
    b->_state = state;
    switch (state) {
    case BATTLE_STATE_MENU:
        b->_state_next = BATTLE_STATE_DIALOG;
        Battle_SetMenuChoiceEnemy(0, false);
        Battle_SetMenuChoiceAction(0, false);
        Battle_SetMenu(kMenuButton, false);
        enemy_event(kEnemyHookMenuStart);
        break;
    case BATTLE_STATE_DIALOG:
        b->_state_next = BATTLE_STATE_TURN_PREPARATION;
        enemy_event(kEnemyHookDialogStart);
        break;
    case BATTLE_STATE_TURN_PREPARATION: {
        b->_state_next = BATTLE_STATE_TURN;
        enemy_event(kEnemyHookPrepStart);
        // The enemies and then the turn object go first because they can fill in the turn info
        // that is read just below; values set later would miss this preparation.
        Battle_CallTurnEvent(BATTLE_TURN_EVENT_PREPARATION_START);
        // Those hooks may have ended the battle, so the earlier pointer cannot be trusted. The
        // state was entered, hence the result 1.
        b = Battle_Instance();
        if (!b) return 1;
        // A turn that sets no time gets 0 and ends at the first step that checks it.
        b->_turn_time = Battle_GetTurnInfo(BATTLE_TURN_INFO_TIME, 0);
        battle_board* board = Battle_Board();
        battle_soul* soul = Battle_Soul();
        // The offsets count from where the board stands now, before its tween: with the board at x
        // 320 and an offset of 10 the soul starts at 330, wherever the board is heading.
        if (board && soul) {
            soul->x = board->x + Battle_GetTurnInfo(BATTLE_TURN_INFO_SOUL_X, 0);
            soul->y = board->y + Battle_GetTurnInfo(BATTLE_TURN_INFO_SOUL_Y, 0);
        }
        tween_board(BATTLE_TURN_INFO_PREPARATION_BOARD_X);
        break;
    }
    case BATTLE_STATE_TURN:
        b->_state_next = BATTLE_STATE_BOARD_RESET;
        enemy_event(kEnemyHookTurnStart);
        Battle_CallTurnEvent(BATTLE_TURN_EVENT_TURN_START);
        break;
    case BATTLE_STATE_BOARD_RESET:
        b->_state_next = BATTLE_STATE_MENU;
        tween_board(BATTLE_TURN_INFO_END_BOARD_X);
        enemy_event(kEnemyHookResetStart);
        break;
    default:
        break;
    }
    return 1;
}

int Battle_GetNextState() {
    battle* b = Battle_Instance();
    return b ? b->_state_next : -1;
}

void Battle_SetNextState(int state) {
    if (battle* b = Battle_Instance()) b->_state_next = state;
}

int Battle_GotoNextState() {
    battle* b = Battle_Instance();
    return b ? Battle_SetState(b->_state_next) : 0;
}

int Battle_SetDialog(const std::string& text, bool choice, int line) {
    battle* b = Battle_Instance();
    if (!b || line < 0 || line > 1) return bw::kNoone;
    if (bw::Instance* old = bw::rt().find(b->_dialog[size_t(line)])) bw::instance_destroy(old);
    // Forgotten before the test for empty text, so that an empty text serves to remove a line and
    // leaves no stale id behind.
    b->_dialog[size_t(line)] = bw::kNoone;
    if (text.empty()) return bw::kNoone;
    double x = 320 - 283, y = 320 - 65;
    if (battle_board* board = Battle_Board()) x = board->x - board->left, y = board->y - board->up;
    x += -5 + 28 + (choice ? 40 : 0) + (line == 1 ? 256 : 0);
    y += -5 + 20;
    text_typer* t = bw::instance_create<text_typer>(x, y, 0);
    if (!t) return bw::kNoone;
    t->text = std::string("{scale 2}{voice 1}{speed 2}{shadow true}{gui false}{depth -700}") +
              (choice ? "{instant true}" : "") + text;
    b->_dialog[size_t(line)] = t->id;
    return t->id;
}

int Battle_SetDialogAutoEnd(bool flag) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_dialog_auto_end = flag ? 1 : 0;
    return 1;
}

int Battle_IsDialogAutoEnd() {
    battle* b = Battle_Instance();
    return b && b->_dialog_auto_end > 0 ? 1 : 0;
}

int Battle_EndDialog() {
    // The state check makes a second call harmless: the first has already moved on, so its hooks
    // are not sent twice.
    if (Battle_GetState() != BATTLE_STATE_DIALOG) return 0;
    // Pages still waiting are dropped before the enemies hear of the end, so they find an empty
    // queue.
    Dialog_Clear();
    enemy_event(kEnemyHookDialogEnd);
    Battle_GotoNextState();
    return 1;
}

int Battle_SetTurnPreparationAutoEnd(bool flag) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_dialog_enemy_auto_end = flag ? 1 : 0;
    return 1;
}

int Battle_IsTurnPreparationAutoEnd() {
    battle* b = Battle_Instance();
    return b && b->_dialog_enemy_auto_end > 0 ? 1 : 0;
}

int Battle_EndTurnPreparation() {
    if (Battle_GetState() != BATTLE_STATE_TURN_PREPARATION) return 0;
    enemy_event(kEnemyHookPrepEnd);
    Battle_CallTurnEvent(BATTLE_TURN_EVENT_PREPARATION_END);
    Battle_GotoNextState();
    return 1;
}

int Battle_EndTurn() {
    if (Battle_GetState() != BATTLE_STATE_TURN) return 0;
    // Raised before the end hooks: when turn 0 ends, the enemies and the turn object already read
    // 1.
    Battle_Instance()->_turn_number += 1;
    enemy_event(kEnemyHookTurnEnd);
    Battle_CallTurnEvent(BATTLE_TURN_EVENT_TURN_END);
    // Bullets are told last, after the turn object has had its end event, and still before the
    // board reset begins.
    each_of("battle_bullet", kBulletHookTurnEnd);
    Battle_GotoNextState();
    return 1;
}

int Battle_SetTurnNumber(double number) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_turn_number = number;
    return 1;
}

double Battle_GetTurnNumber() {
    battle* b = Battle_Instance();
    return b ? b->_turn_number : 0;
}

// A time set in a preparation start hook is lost, since Battle_SetState then loads the time from
// the turn info; from the preparation end hook onwards it holds.
int Battle_SetTurnTime(double frames) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_turn_time = frames;
    return 1;
}

double Battle_GetTurnTime() {
    battle* b = Battle_Instance();
    return b ? b->_turn_time : 0;
}

int Battle_SetTurnInfo(int key, double value) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    // Nothing here clears the map between turns, so a value stands until it is overwritten or the
    // battle is cleaned up.
    b->_turn_info[key] = value;
    return 1;
}

double Battle_GetTurnInfo(int key, double fallback) {
    battle* b = Battle_Instance();
    if (!b) return fallback;
    // Uses find, not the index operator, so asking for an unset key does not create it with 0 and
    // hide the fallback from later callers.
    auto it = b->_turn_info.find(key);
    return it == b->_turn_info.end() ? fallback : it->second;
}

int Battle_IsTurnValid(int type_or_instance) { return Object_IsFamily(type_or_instance, bw::type_id<battle_turn>()); }

void Battle_CallTurnEvent(int hook) {
    bw::rt().each(bw::type_id<battle_turn>(), [hook](bw::Instance* i) { i->on_user(hook); });
}

// ---- battle_turn ----

void battle_turn::on_user(int hook) {
    // A turn lives until its end event. A derived turn with its own on_user has to pass that event
    // on or destroy itself, or it would still receive the next turn's hooks.
    if (hook == BATTLE_TURN_EVENT_TURN_END) bw::instance_destroy(this);
}

BW_REGISTER(battle_turn, bw::Instance) {}

BW_REGISTER(battle, bw::Instance) {
    // The strings are the names by which other code reaches the fields, so renaming a member must
    // not change them. Members not listed, such as _enemy and _turn_info, are out of reach by
    // name.
    f.add("_state", &battle::_state)
        .add("_state_next", &battle::_state_next)
        .add("_menu", &battle::_menu)
        .add("_menu_choice_button", &battle::_menu_choice_button)
        .add("_menu_choice_enemy", &battle::_menu_choice_enemy)
        .add("_menu_choice_action", &battle::_menu_choice_action)
        .add("_menu_choice_item", &battle::_menu_choice_item)
        .add("_menu_choice_item_first", &battle::_menu_choice_item_first)
        .add("_menu_choice_mercy", &battle::_menu_choice_mercy)
        .add("_menu_choice_mercy_override", &battle::_menu_choice_mercy_override)
        .add("_menu_choice_mercy_override_number", &battle::_menu_choice_mercy_override_number)
        .add("_menu_fleeable", &battle::_menu_fleeable)
        .add("_menu_mercy_flee_enabled", &battle::_menu_mercy_flee_enabled)
        .add("_menu_dialog", &battle::_menu_dialog)
        .add("_menu_fight_damage", &battle::_menu_fight_damage)
        .add("_menu_fight_anim_time", &battle::_menu_fight_anim_time)
        .add("_menu_fight_damage_time", &battle::_menu_fight_damage_time)
        .add("_menu_item_used_last", &battle::_menu_item_used_last)
        .add("_turn_number", &battle::_turn_number)
        .add("_turn_time", &battle::_turn_time)
        .add("_dialog_auto_end", &battle::_dialog_auto_end)
        .add("_dialog_enemy_auto_end", &battle::_dialog_enemy_auto_end)
        .add("_reward_exp", &battle::_reward_exp)
        .add("_reward_gold", &battle::_reward_gold)
        .add("_player_temp_atk", &battle::_player_temp_atk)
        .add("_player_temp_def", &battle::_player_temp_def)
        .add("_player_temp_spd", &battle::_player_temp_spd)
        .add("_player_temp_inv", &battle::_player_temp_inv);
}

BW_SCRIPT(Battle_GetState);
BW_SCRIPT(Battle_SetState);
BW_SCRIPT(Battle_GetNextState);
BW_SCRIPT(Battle_SetNextState);
BW_SCRIPT(Battle_GotoNextState);
BW_SCRIPT_FN(Battle_SetDialog, [](std::span<const bw::value> a) -> bw::value {
    const std::string text = a.size() > 0 ? (a[0].is_string() ? a[0].str() : a[0].to_string()) : "";
    return double(Battle_SetDialog(text, a.size() > 1 && a[1].num() > 0.5, a.size() > 2 ? int(a[2].num()) : 0));
});
BW_SCRIPT(Battle_SetDialogAutoEnd);
BW_SCRIPT(Battle_IsDialogAutoEnd);
BW_SCRIPT(Battle_EndDialog);
BW_SCRIPT(Battle_SetTurnPreparationAutoEnd);
BW_SCRIPT(Battle_IsTurnPreparationAutoEnd);
BW_SCRIPT(Battle_EndTurnPreparation);
BW_SCRIPT(Battle_EndTurn);
BW_SCRIPT(Battle_SetTurnNumber);
BW_SCRIPT(Battle_GetTurnNumber);
BW_SCRIPT(Battle_SetTurnTime);
BW_SCRIPT(Battle_GetTurnTime);
BW_SCRIPT(Battle_SetTurnInfo);
BW_SCRIPT_FN(Battle_GetTurnInfo, [](std::span<const bw::value> a) -> bw::value {
    // Missing arguments count as 0, so a script that passes only the key gets 0 for an unset one.
    return Battle_GetTurnInfo(a.size() > 0 ? int(a[0].num()) : 0, a.size() > 1 ? a[1].num() : 0);
});
BW_SCRIPT(Battle_IsTurnValid);
