#pragma once
// Turn 0: the opening. The boss speaks, the board turns round, rings and rows of bones strike,
// the four walls rise, the square comes back and the fight music starts.
#include "battle/battle_turn.h"

class battle_turn_start : public battle_turn {
public:
    double time = 0;  // sequence counter; holds while a speech bubble is open
    double ok = 0;    // 1: end the turn next frame

    void on_step() override;
    void on_user(int hook) override;

    void at_frame(int frame);
};
