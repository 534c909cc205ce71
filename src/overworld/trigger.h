#pragma once
// Triggers: invisible areas that react when a character walks in (hook 0) and out again
// (hook 1); the warp trigger takes the player to a landmark of another room.
#include "runtime/object.h"

class trigger : public bw::Instance {
public:
    double user_char = -1;
    double _triggered = 0;
    double _collided_previous = 0;

    trigger();
    void on_step() override;
    void on_user(int hook) override;  // 0 enter: marks it fired
    void on_draw() override {}

    // A character matching `user_char` overlaps the trigger now.
    bool overlapped();
};

class trigger_warp : public trigger {
public:
    double target_room = -1;
    double target_landmark = -1;
    double fade_in_time = 20, fade_in_color = 0;
    double fade_out_time = 20, fade_out_color = 0;
    double bgm_fade = 0, bgm_fade_time = 20;
    double warp_wait = 0;
    double player_dir = -1;

    trigger_warp() { user_char = 0; }
    void on_user(int hook) override;
    void on_alarm(int timer) override;
};
