#pragma once
// A plain platform the downward blue soul stands on (it finds it in its floor test). Unlike the
// green one it does not carry the soul. Turns leave theirs behind, so a platform goes once no
// turn is running; the final turn's sea and last phase count as running turns.
#include "runtime/object.h"

class battle_plate_purple : public bw::Instance {
public:
    void on_create() override;
    void on_step() override;
    void on_draw() override;
};
