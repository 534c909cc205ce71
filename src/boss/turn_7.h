#pragma once
// Turn 7: the red soul on a square board that stretches, shifts and sways; wavy spinning bones,
// bones aimed at the soul, cannons and a corridor of masked panels. From this turn on the
// composure gauge no longer recovers (the gauge reads the turn number).
#include <vector>

#include "boss/turn_kit.h"

class battle_turn_7 : public vesk_turn {
public:
    void on_create() override { add_turn57_trace_key(); }
    double awa = 0, jd = 0, jd2 = 0;
    std::vector<int> _panels_group1;  // panels that close at frame 820

    void on_alarm(int timer) override;
    void at_frame(int frame) override;
    void every_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
    void finish() override;
};

std::string Turn7_Speech();
