#pragma once
// Base of every attack turn. A concrete turn derives from it and overrides the hooks it needs
// (BATTLE_TURN_EVENT_*); the base reacts only to the turn end, by removing itself.
#include "runtime/object.h"

class battle_turn : public bw::Instance {
public:
    void on_user(int hook) override;
    void on_draw() override {}
};
