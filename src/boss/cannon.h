#pragma once
// The skull-shaped beam cannon and its beam. A cannon flies in toward its target for
// 50 + `ddtime` frames, fires a beam along its facing, and recoils back off screen.
#include "battle/battle_bullet.h"
#include "runtime/object.h"

class vesk_cannon1 : public bw::Instance {
public:
    double xx = 0, yy = 0;  // target position
    double jd = 0;          // target angle; the cannon faces direction angle - 90 (0 = down)
    double ddtime = 60;     // extra frames before firing
    double cxtime = 30;     // frames the beam stays at full width
    double time = 0;        // age
    double rc = 0;          // 1 once fired
    double dztime = 0;      // frames since firing
    bool _started = false;  // the age counts from the first approach step, whenever it was made

    vesk_cannon1();
    void on_create() override;
    void on_alarm(int timer) override;
    void on_step() override;
    // A cannon that has fired and flown out of the room is gone.
    void on_end_step() override;
    void on_draw() override;

    void fire();
};

// A bullet, so the soul's invincibility and the turn end apply to it.
class vesk_cannon2 : public battle_bullet {
public:
    double x2 = 1;       // full width scale
    double time = 0;     // age
    double cxtime = 30;  // frames at full width

    vesk_cannon2();
    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void on_user(int hook) override;  // 0: the soul accepted the hit
};

// One cannon at (x, y) turned to `angle`, flying to (tx, ty) and target angle `ta`; the x scale
// also sets the beam's width.
void vesk_cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double xscale,
                 double yscale, double beam_time);
// The same cannon, returned for tests and turns that want to adjust it.
vesk_cannon1* vesk_cannon_make(double x, double y, double angle, double tx, double ty, double ta, double delay,
                               double xscale, double yscale, double beam_time);
