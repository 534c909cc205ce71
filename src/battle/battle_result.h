#pragma once
// How a battle ends: victory (no enemy left) and flight show a result text in the board and
// then return to the room the battle was entered from; the battle's own dimming layer; and the
// reward counters enemies fill during the battle. (Death is the game-over room, gameover.h.)
#include "runtime/object.h"

// Dims the scene behind the board: drawn above the enemies and buttons, below the board.
class battle_fader : public bw::Instance {
public:
    double color = 0;
    double alpha = 0;

    void on_create() override;
    void on_draw() override;
};

// The soul running off to the left after a successful flight.
class battle_result_flee : public bw::Instance {
public:
    double _ended = 0;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_outside_room() override;
};

int Battle_RewardExp(double amount);
int Battle_RewardGold(double amount);
double Battle_GetRewardExp();
double Battle_GetRewardGold();
void Battle_End();
int Battle_FadeFader(double alpha, double time);

// Called by the controller's victory check: enters RESULT and shows the victory text.
void Battle_ResultVictory();
// Called by the menu when the flight roll succeeded with enemies left: enters RESULT and flees.
void Battle_ResultFlee();
// The key of the flight text without rewards for a roll r in 0..20.
const char* Battle_FleeTextKey(int r);
