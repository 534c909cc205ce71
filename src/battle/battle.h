/*
 * Holds the shared record of a running battle and the functions that work on it. These functions
 * look up the controller themselves, so callers need no pointer, and without one they change
 * nothing and return a neutral value such as 0 or -1. Entering a state stores its usual successor
 * and then runs hooks; those hooks fill the turn info, from which the board movement, soul
 * position and turn length are taken.
 */
#pragma once
// The battle controller: one `battle` instance in the battle room owns every battle-wide value
// and drives the state machine MENU -> DIALOG -> TURN_PREPARATION -> TURN -> BOARD_RESET -> MENU,
// with RESULT as the end. Enemies and turns hear about it through their numbered user hooks.
#include <array>
#include <map>
#include <string>

#include "runtime/object.h"
#include "runtime/value.h"

// The controller holds -1, none of these, until the first state is entered.
inline constexpr int BATTLE_STATE_MENU = 0;
inline constexpr int BATTLE_STATE_DIALOG = 1;
inline constexpr int BATTLE_STATE_TURN_PREPARATION = 2;
inline constexpr int BATTLE_STATE_TURN = 3;
inline constexpr int BATTLE_STATE_BOARD_RESET = 4;
inline constexpr int BATTLE_STATE_RESULT = 5;

// Passed as the hook number to the on_user of turn objects, and fired in this order over one turn.
inline constexpr int BATTLE_TURN_EVENT_PREPARATION_START = 0;
inline constexpr int BATTLE_TURN_EVENT_PREPARATION_END = 1;
inline constexpr int BATTLE_TURN_EVENT_TURN_START = 2;
inline constexpr int BATTLE_TURN_EVENT_TURN_END = 3;

// Keys into _turn_info. The time is in steps: 0 ends the turn on its first step, and a negative
// value means no time limit.
inline constexpr int BATTLE_TURN_INFO_TIME = 0;
// The 16 preparation keys and the 16 end keys must keep the same order without gaps, because the
// board tween reads them as base plus offset. Offset 6 is the move tween in both: 1 + 6 = 7 and 17
// + 6 = 23.
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_X = 1;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_Y = 2;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_UP = 3;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_DOWN = 4;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_LEFT = 5;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_RIGHT = 6;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_MOVE_TWEEN = 7;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_MOVE_EASE = 8;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_MOVE_MODE = 9;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_MOVE_SPEED = 10;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_MOVE_DURATION = 11;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_SIZE_TWEEN = 12;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_SIZE_EASE = 13;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_SIZE_MODE = 14;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_SIZE_SPEED = 15;
inline constexpr int BATTLE_TURN_INFO_PREPARATION_BOARD_SIZE_DURATION = 16;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_X = 17;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_Y = 18;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_UP = 19;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_DOWN = 20;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_LEFT = 21;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_RIGHT = 22;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_MOVE_TWEEN = 23;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_MOVE_EASE = 24;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_MOVE_MODE = 25;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_MOVE_SPEED = 26;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_MOVE_DURATION = 27;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_SIZE_TWEEN = 28;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_SIZE_EASE = 29;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_SIZE_MODE = 30;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_SIZE_SPEED = 31;
inline constexpr int BATTLE_TURN_INFO_END_BOARD_SIZE_DURATION = 32;
// Added to the board's position when preparation starts, so 0, 0 puts the soul at the board's x
// and y.
inline constexpr int BATTLE_TURN_INFO_SOUL_X = 33;
inline constexpr int BATTLE_TURN_INFO_SOUL_Y = 34;

// Sizes the per-slot arrays and bounds the loops over enemies; slots run from 0 to 2.
inline constexpr int BATTLE_ENEMY_SLOTS = 3;
inline constexpr int BATTLE_ENEMY_ACTIONS = 6;

class battle : public bw::Instance {
public:
    // Per-slot enemy data; the enemy module (slots, hooks) reads and writes these directly.
    std::array<int, BATTLE_ENEMY_SLOTS> _enemy_object{-1, -1, -1};
    // Ids of the live enemies, while _enemy_object holds the types to create them from. The battle
    // is won when no slot leads to an instance any more.
    std::array<int, BATTLE_ENEMY_SLOTS> _enemy{bw::kNoone, bw::kNoone, bw::kNoone};
    std::array<std::string, BATTLE_ENEMY_SLOTS> _enemy_name{};
    std::array<double, BATTLE_ENEMY_SLOTS> _enemy_spareable{};
    std::array<double, BATTLE_ENEMY_SLOTS> _enemy_action_number{};
    std::array<std::array<std::string, BATTLE_ENEMY_ACTIONS>, BATTLE_ENEMY_SLOTS> _enemy_action_name{};
    std::array<double, BATTLE_ENEMY_SLOTS> _enemy_center_pos_x{};
    std::array<double, BATTLE_ENEMY_SLOTS> _enemy_center_pos_y{};
    std::array<double, BATTLE_ENEMY_SLOTS> _enemy_def{};

    int _encounter = -1;
    int _state = -1;
    // Read by Battle_GotoNextState. Battle_SetState overwrites it on entering one of the five
    // states that have a successor.
    int _state_next = -1;

    // Menu selections (the menu module owns their meaning).
    int _menu = -1;
    double _menu_choice_button = 0, _menu_choice_enemy = 0, _menu_choice_action = 0;
    double _menu_choice_item = 0, _menu_choice_item_first = 0, _menu_choice_mercy = 0;
    double _menu_choice_mercy_override = 0, _menu_choice_mercy_override_number = 1;
    std::array<std::string, BATTLE_ENEMY_SLOTS> _menu_choice_mercy_override_name{};
    double _menu_fleeable = 0;
    double _menu_mercy_flee_enabled = 0;
    std::string _menu_dialog;
    double _menu_fight_damage = 0, _menu_fight_anim_time = 0, _menu_fight_damage_time = 0;
    int _menu_item_used_last = -1;

    double _turn_number = 0;
    // Steps left in the turn, loaded from the turn info during preparation, after the start hooks;
    // a value set earlier with Battle_SetTurnTime is replaced then.
    double _turn_time = 0;
    // Sparse: a missing key means the reader's own default, which is not 0 for the board geometry.
    std::map<int, double> _turn_info;

    std::array<int, 2> _dialog{bw::kNoone, bw::kNoone};  // board text typers, line 0 and 1
    // Both auto-end values are flags held as numbers, on when above 0. Turned off, the state waits
    // for an explicit end call.
    double _dialog_auto_end = 1;
    double _dialog_enemy_auto_end = 1;

    double _reward_exp = 0, _reward_gold = 0;
    double _player_temp_atk = 0, _player_temp_def = 0, _player_temp_spd = 0, _player_temp_inv = 0;

    void on_create() override;
    void on_room_start() override;
    void on_step() override;
    void on_cleanup() override;
    void on_draw() override {}
};

// The controller, or nullptr outside the battle room.
battle* Battle_Instance();

int Battle_GetState();
int Battle_SetState(int state);
int Battle_GetNextState();
// Changes only where the next move leads and doesn't leave the current state. Call it after that
// state is entered, for instance from a hook, as entering stores the usual successor.
void Battle_SetNextState(int state);
int Battle_GotoNextState();

// Returns the new typer's id, or noone (-4) for empty text.
int Battle_SetDialog(const std::string& text = "", bool choice = false, int line = 0);
int Battle_SetDialogAutoEnd(bool flag);
int Battle_IsDialogAutoEnd();
// This and the two other end functions act only in their own state and return 0 in any other.
int Battle_EndDialog();
int Battle_SetTurnPreparationAutoEnd(bool flag);
int Battle_IsTurnPreparationAutoEnd();
int Battle_EndTurnPreparation();
int Battle_EndTurn();
int Battle_SetTurnNumber(double number);
double Battle_GetTurnNumber();
int Battle_SetTurnTime(double frames);
double Battle_GetTurnTime();
int Battle_SetTurnInfo(int key, double value);
double Battle_GetTurnInfo(int key, double fallback = 0);
// Accepts a type id or an instance id (>= 100000).
int Battle_IsTurnValid(int type_or_instance);

// Fires turn hook `hook` on every instance of battle_turn and its descendants.
void Battle_CallTurnEvent(int hook);
