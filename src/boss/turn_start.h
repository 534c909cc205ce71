#pragma once
// Turn 0: the opening. The boss speaks, the board turns round, rings and rows of bones strike,
// the four walls rise, the square comes back and the fight music starts.
#include "boss/turn_kit.h"

// Its counter holds only while a speech bubble is open (the opening runs before any turn state),
// and its timeline runs every frame; ending it starts the fight music.
class battle_turn_start : public vesk_turn {
public:
    void on_step() override;
    void at_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
    void finish() override;
};
