#pragma once
// The four command buttons along the bottom of the battle screen. A button lights up while it
// is the chosen one in the menu, and in the button menu it holds the soul on its icon.
#include "runtime/object.h"

class battle_button : public bw::Instance {
public:
    double _button_slot = -1;

    void on_create() override;
    void on_step() override;
};

class battle_button_fight : public battle_button { public: void on_create() override; };
class battle_button_act : public battle_button { public: void on_create() override; };
class battle_button_mercy : public battle_button { public: void on_create() override; };

// Shows a greyed sprite while the inventory is empty.
class battle_button_item : public battle_button {
public:
    void on_create() override;
    void on_step() override;
};

// The status line: name, LV, the HP bar and, while a KR meter runs, its part of the bar.
class battle_ui : public bw::Instance {
public:
    void on_create() override;
    void on_draw() override;
};
