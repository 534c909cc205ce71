#pragma once
// Turn 3: red soul on a 130 x 130 board. Two columns of bones carry a travelling wave and are
// turned about the board's centre three times; panels cut the board, a cannon closes it.
#include "boss/turn_kit.h"

class battle_turn_3 : public vesk_turn {
public:
    double awa = 0;  // group the wave reaches next
    double jd = 0;   // rotation of the next turn of the columns, radians

    void on_alarm(int timer) override;
    void at_frame(int frame) override;

    // Turns every boss bone about (320, 320) by `jd`.
    void rotate_bones();

protected:
    void prepare() override;
    void start() override;
    void finish() override;
};
