#pragma once
// Enemy slots, the enemy hooks every enemy type is written against, speech bubbles and the
// dissolve of a defeated enemy.
#include <memory>
#include <string>

#include "battle/battle.h"
#include "gfx/image.h"
#include "runtime/object.h"

namespace bw::gfx {
class ParticleSystem;
struct ParticleType;
}

// User hooks of enemy instances.
inline constexpr int BATTLE_ENEMY_EVENT_INIT = 0;
inline constexpr int BATTLE_ENEMY_EVENT_BATTLE_START = 1;
inline constexpr int BATTLE_ENEMY_EVENT_MENU_START = 2;
inline constexpr int BATTLE_ENEMY_EVENT_MENU_SWITCH = 3;
inline constexpr int BATTLE_ENEMY_EVENT_MENU_CHOICE_SWITCH = 4;
inline constexpr int BATTLE_ENEMY_EVENT_MENU_END = 5;
inline constexpr int BATTLE_ENEMY_EVENT_DIALOG_START = 6;
inline constexpr int BATTLE_ENEMY_EVENT_DIALOG_END = 7;
inline constexpr int BATTLE_ENEMY_EVENT_TURN_PREPARATION_START = 8;
inline constexpr int BATTLE_ENEMY_EVENT_TURN_PREPARATION_END = 9;
inline constexpr int BATTLE_ENEMY_EVENT_TURN_START = 10;
inline constexpr int BATTLE_ENEMY_EVENT_TURN_END = 11;
inline constexpr int BATTLE_ENEMY_EVENT_BOARD_RESET_START = 12;
inline constexpr int BATTLE_ENEMY_EVENT_BOARD_RESET_END = 13;

// Base of every enemy type. It handles no hook: derived types override on_user.
class battle_enemy : public bw::Instance {
public:
    double _enemy_slot = -1;
    void on_create() override;
};

// Slots. Enemies and types travel as numbers: an id of 100000 or more names an instance.
int Battle_IsEnemySlotValid(double slot);
int Battle_IsEnemyValid(double enemy);
int Battle_SetEnemy(double enemy, double slot);
int Battle_RemoveEnemy(double slot);
double Battle_GetEnemy(double slot);  // instance id, or -4
double Battle_GetEnemyNumber();
std::string Battle_GetEnemyName(double slot);
int Battle_SetEnemyName(double slot, const std::string& name);
double Battle_GetEnemyActionNumber(double slot);
int Battle_SetEnemyActionNumber(double slot, double number);
std::string Battle_GetEnemyActionName(double slot, double action);
int Battle_SetEnemyActionName(double slot, double action, const std::string& name);
double Battle_IsEnemySpareable(double slot);
int Battle_SetEnemySpareable(double slot, double flag);
int Battle_SetEnemyCenterPos(double slot, double x, double y);
double Battle_GetEnemyCenterPosX(double slot);
double Battle_GetEnemyCenterPosY(double slot);
double Battle_GetEnemyDEF(double slot);
int Battle_SetEnemyDEF(double slot, double def);
double Battle_ConvertEnemySlotToMenuChoiceEnemy(double slot);
double Battle_ConvertMenuChoiceEnemyToEnemySlot(double index);
int Battle_CallEnemyEvent(double hook, double slot = -1);

// Speech bubble. Create it at the spike's point and set the fields in the same frame.
class battle_dialog_enemy : public bw::Instance {
public:
    std::string text;
    double template_ = 0;  // "template" by name
    double dir = 180;
    double show_spike = 1, wide_spike = 1;
    double up = 0, down = 0, left = 0, right = 0;
    double text_offset_x = 0, text_offset_y = 0;
    double fast = 0;
    double _inst = bw::kNoone;  // the typer
    double _started = 0;

    void on_create() override;
    void on_alarm(int timer) override;
    void on_step() override;
    void on_draw() override;
    void on_cleanup() override;

private:
    void start();
};

// Shape presets of the bubble: 0..4.
inline constexpr int BATTLE_DIALOG_ENEMY_TEMPLATES = 5;

// Hidden instance whose only use is its mask.
class battle_death_particle_collision : public bw::Instance {
public:
    void on_create() override;
    void on_draw() override {}
};

// Dissolves `sprite` from top to bottom into white particles drifting upward.
class battle_death_particle : public bw::Instance {
public:
    double sprite = -1;
    double scale_x = 1, scale_y = 1;
    double _line = 0;
    double _inst = bw::kNoone;  // the mask instance
    double _started = 0;

    battle_death_particle();
    ~battle_death_particle() override;
    void on_create() override;
    void on_alarm(int timer) override;
    void on_step() override;
    void on_draw() override;
    void on_cleanup() override;

    size_t particle_count() const;

private:
    void start();
    std::unique_ptr<bw::gfx::ParticleSystem> _system;
    std::shared_ptr<bw::gfx::ParticleType> _part;
    std::unique_ptr<bw::gfx::Image> _surface;
};
