#pragma once
// Small bullets and effects the boss's turns share: the strike mark, the rain, the plain board
// bullet, the drifting band, the trident and the green platform.
#include "battle/battle_bullet.h"
#include "runtime/object.h"

// Hits once, for 30, when its counter reaches 50 over the soul; invincibility is not asked.
class battle_qt : public bw::Instance {
public:
    double _time = 0;

    void on_create() override;
    void on_step() override;
};

// Rain: `a` drops every `b` frames, the first burst one frame after creation.
class battle_xy : public bw::Instance {
public:
    double a = 1, b = 10;

    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override {}
};

// One drop. Opaque drops stop the gauge's recovery while on the soul; none hurts.
class battle_xy2 : public bw::Instance {
public:
    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// Plain bullet, visible only inside the board; each hit costs `shanghai` HP.
class battle_tm : public battle_bullet {
public:
    double id2 = 0;  // group tag for turns

    void on_create() override;
    void on_step() override;
    void on_user(int hook) override;
};

// Harmless band that sways about `yy` and slowly widens.
class battle_xh : public bw::Instance {
public:
    double jd = 0, yy = 0;

    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// Trident: shows its warning for `dh` frames, then dashes `timemb` frames at `sudu` along its angle.
// Its hits cost HP like the plain bullet's.
class battle_3cj : public battle_tm {
public:
    double dh = 60, time = 0, timemb = 15, sudu = 10;

    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// Ground for the downward blue soul; it goes when no turn runs.
class battle_plate_green : public bw::Instance {
public:
    void on_create() override;
    void on_step() override;
    void on_draw() override;
};
