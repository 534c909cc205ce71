#pragma once
// The boss's body: three pieces that stand on the leg. Turns move the leg; head and torso
// follow it every frame and, once the opening has started the head's timer 0, bob slowly.
#include "presentation/face.h"
#include "runtime/object.h"

// The anchor: its x is where the boss stands. Timer 0 slides it back after a dodge.
class vesk_leg : public bw::Instance {
public:
    void on_create() override;
    void on_alarm(int timer) override;
};

// Torso. `xx`/`yy` shift head and torso together; `sstime`, `ss`, `qwq` are scratch for turns.
class vesk_body : public bw::Instance {
public:
    double xx = 0, yy = 0;
    double sstime = 0, ss = 0, qwq = 0;

    void on_create() override;
    void on_draw() override;
};

// Head: its frame is the boss's expression. `jd` is the bob phase; `tired` 1 or 2 adds an overlay.
class vesk_head : public bw::Instance {
public:
    double jd = 0;
    double tired = 0;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_draw() override;

    // Places head and torso from the leg with the current phase.
    void follow();
};

// The boss's dialog portrait: six expressions, each one sprite that animates while talking.
class face_vesk : public face {
public:
    void on_create() override;
};

inline constexpr int VESK_FACE_EXPRESSIONS = 6;
