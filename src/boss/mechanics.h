#pragma once
// Rules the whole boss fight shares: the soul's hit proxy, the KR meter, the composure gauge
// and the developer mode.
#include "runtime/object.h"

// Invisible stand-in for the soul that every boss bullet tests against, so souls can be
// swapped mid-turn without losing the hit box.
class battle_pdd : public bw::Instance {
public:
    void on_create() override;
    void on_begin_step() override;
    void on_end_step() override;
    void on_draw() override {}

    void follow_soul();
};

// While one exists, Player_Hurt banks damage as `kr`; the meter drains 3 HP a second.
class battle_kr : public bw::Instance {
public:
    void on_create() override;
    void on_step() override;
    void on_draw() override {}
};

// Composure gauge: hits drain `dravik`; each time it empties `dravikLV` rises and HP drains.
class battle_dravik : public bw::Instance {
public:
    double dravik2 = 0;  // shown gauge, eases toward dravik
    double lqsj = 0;     // recovery cooldown, frames
    double tmd = 0;      // shown level, eases toward dravikLV
    double jd = 0;       // pulse phase of the screen overlay

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_draw() override;
    void on_draw_gui() override;
};

// Gauge recovery per frame at a difficulty (`nd`) and turn number.
double Dravik_RecoveryRate(double difficulty, double turn);

// Developer mode: B toggles it; J/K change the game speed; the player cannot lose.
class object134 : public bw::Instance {
public:
    double _hue = 0;

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
};
