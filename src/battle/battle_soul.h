#pragma once
// The soul: the player's heart in battle. The red soul moves freely; the four blue souls fall
// toward one wall of the board and jump away from it. Hooks: 0 a bullet touches it (the bullet
// is the other party), 1 the player was hurt.
#include "runtime/object.h"

inline constexpr int BATTLE_SOUL_EVENT_BULLET_COLLISION = 0;
inline constexpr int BATTLE_SOUL_EVENT_HURT = 1;

// Remaining invincibility frames of the player; 0 = vulnerable. Registered as the global "_inv".
extern double _inv;

class battle_soul : public bw::Instance {
public:
    double follow_board = 0;
    int _other = bw::kNoone;  // the bullet of the running contact hook

    void on_create() override;
    void on_begin_step() override;
    void on_step() override;
    void on_draw() override;
    void on_user(int hook) override;

    // True when the point lies in a board wall (`block`).
    static bool wall_at(double px, double py);
};

class battle_soul_red : public battle_soul {
public:
    double moveable = 1;
    void on_create() override;
    void on_step() override;
};

// Shared gravity movement (a C++ helper only, not a registered type); `vertical`/`sign` give the floor side.
class battle_soul_blue : public battle_soul {
public:
    double moveable = 1;
    double _gravity_jump = 0.2, _gravity_fall = 0.15, _gravity_fall_max = 15, _speed_jump = 5.5;
    double _move = 0;
    double shake = 0;

    void on_create() override;
    void on_step() override;

protected:
    virtual const char* mode() const = 0;
    virtual double sprite_angle() const = 0;
    virtual bool vertical() const = 0;   // gravity along y
    virtual double sign() const = 0;     // +1 floor at +axis, -1 at -axis
    virtual int floor_type() const = 0;  // block_up/down/left/right
    virtual int jump_key() const = 0;    // INPUT_*
    virtual bool on_floor();
    virtual void before_floor_test() {}
    virtual bool keeps_move_when_idle() const { return false; }
    virtual bool lands_while_moving() const { return false; }
    void land_effect();
    bool mask_hits_wall(double dx, double dy) const;
    bool mask_hits(int type, double dx, double dy) const;
};

class battle_soul_blue_down : public battle_soul_blue {
public:
    double blockk = 0;
    void on_end_step() override;

protected:
    const char* mode() const override { return "bluedown"; }
    double sprite_angle() const override { return 0; }
    bool vertical() const override { return true; }
    double sign() const override { return 1; }
    int floor_type() const override;
    int jump_key() const override;
    bool on_floor() override;
    void before_floor_test() override;
    bool keeps_move_when_idle() const override { return true; }
};

class battle_soul_blue_up : public battle_soul_blue {
protected:
    const char* mode() const override { return "blueup"; }
    double sprite_angle() const override { return 180; }
    bool vertical() const override { return true; }
    double sign() const override { return -1; }
    int floor_type() const override;
    int jump_key() const override;
};

class battle_soul_blue_left : public battle_soul_blue {
protected:
    const char* mode() const override { return "blueleft"; }
    double sprite_angle() const override { return -90; }
    bool vertical() const override { return false; }
    double sign() const override { return -1; }
    int floor_type() const override;
    int jump_key() const override;
};

class battle_soul_blue_right : public battle_soul_blue {
protected:
    const char* mode() const override { return "blueright"; }
    double sprite_angle() const override { return 90; }
    bool vertical() const override { return false; }
    double sign() const override { return 1; }
    int floor_type() const override;
    int jump_key() const override;
    bool lands_while_moving() const override { return true; }
};

// The soul instance, or nullptr.
battle_soul* Battle_Soul();
// Whether the soul stands elsewhere than where it stood when this frame began (the soul notes
// that every frame, whatever else exists); false without a soul.
bool Battle_SoulMovedThisFrame();

// Accepts a type id or an instance id (>= 100000).
int Battle_IsSoulValid(int type_or_instance);
// Only a soul type (not an instance); keeps the old soul's position.
int Battle_SetSoul(int type);
// Called from a bullet's handler with the bullet as `caller`.
int Battle_CallSoulEventBulletCollision(bw::Instance* caller);
int Battle_CallSoulEventHurt();
