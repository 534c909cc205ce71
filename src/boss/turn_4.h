#pragma once
// Turn 4: red soul. Two drifting grids of bones, aimed cannons, then a smaller board turned by
// 45 degrees around a spinning cross while cannons fire from every side.
#include "boss/turn_kit.h"

class battle_turn_4 : public vesk_turn {
public:
    double awa = 0;  // unused by this turn's timeline; kept with turn 3's fields
    double jd = 0;

    void at_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
    void finish() override;
};
