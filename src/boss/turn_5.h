#pragma once
// Turn 5: the downward blue soul on a wide board; sweeps of beam cannons from both sides,
// drifting bones and the bone walls.
#include "boss/turn_kit.h"

class battle_turn_5 : public vesk_turn {
public:
    void on_create() override { add_turn57_trace_key(); }
    void on_alarm(int timer) override;
    void at_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
};

// The speech of turn 5 (ten pages), as the bubble gets it.
std::string Turn5_Speech();
