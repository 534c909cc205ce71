#pragma once
// The game controller and the small global helpers every module uses.
#include <string>

#include "runtime/object.h"

class world : public bw::Instance {
public:
    double _time = 0;
    double _frame_skip = 0;
    double mbk = 0;
    int _escape_held = 0;  // frames Escape has been held
    bool _escape_seen = false;  // this run saw it go down (a hold that ended the last run is no tap)

    static constexpr int kEscapeQuitFrames = 60;

    void on_create() override;
    void on_game_start() override;
    void on_step() override;
    void on_room_start() override;
    void on_draw_gui() override;
    void on_game_end() override;
};

// Wall marker for characters and the soul.
class block : public bw::Instance {
public:
    double block_enabled = 0;
    void on_create() override { block_enabled = 1; }
};

double Object_GetBaseParent(double type);
// The family test: 1 when the type (or the type of the instance with that id) is `base` or has
// it as its root ancestor.
int Object_IsFamily(double type_or_instance, int base);
int Game_SetFrameSkip(double amount);
double Game_GetFrameSkip();

// The number of an object type, sprite, sound or room by name; -1 when unknown.
double asset_get_index(const std::string& name);

