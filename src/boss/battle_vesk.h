#pragma once
// The boss enemy: builds his body and the fight's mechanic objects, fills the inventory by
// difficulty, answers the enemy hooks and starts the attack turn of each turn number. He
// cannot be hurt: every FIGHT is dodged.
#include <string>

#include "battle/battle_enemy.h"
#include "battle/battle_turn.h"

class battle_vesk : public battle_enemy {
public:
    double hp_max = 2000;
    double hp = 2000;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_user(int hook) override;
    void on_draw() override {}

    void dodge();
    void show_damage();
};

// Reached by number only; the fight ends before either comes up.
class battle_turn_9 : public battle_turn {};
class battle_turn_10 : public battle_turn {};

// Name of the turn type for a turn number, "" when the number has none.
std::string Vesk_TurnType(double turn);
// The ACT check text at a turn number.
std::string Vesk_CheckText(double turn);
// Fills the inventory for difficulty `nd` (the boss does this when he appears).
void Vesk_FillInventory(double difficulty);
