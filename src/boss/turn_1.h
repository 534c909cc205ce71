#pragma once
// Turn 1: blue soul on a 130 x 130 board. Rows of bones, a tunnel, rising bones, a floor strike,
// a storm of orange and blue bones, then two walls that split the board.
#include "boss/turn_kit.h"

class battle_turn_1 : public vesk_turn {
public:
    void on_alarm(int timer) override;
    void at_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
};
