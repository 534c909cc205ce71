#pragma once
// Turn 2: blue soul on a 160 x 130 board. A floor of bones that launches single bones, a moving
// platform, an orbiting pair, four cannons and a screen slide.
#include "boss/turn_kit.h"

class battle_turn_2 : public vesk_turn {
public:
    void on_alarm(int timer) override;
    void at_frame(int frame) override;

    // Launches the finished floor bone of group `a` (if any) and plants its replacement.
    bool launch(double a);

protected:
    void prepare() override;
    void start() override;
};
