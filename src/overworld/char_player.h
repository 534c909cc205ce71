#pragma once
// The player's figure: held directions walk it, confirm talks to whoever stands in front of it,
// the menu input opens the overworld menu. Six locks and `moveable` hold it still.
#include "overworld/char.h"

// The figure the player steers.
class char_player : public character {
public:
    double moveable = 1;
    double _moveable_dialog = 1, _moveable_menu = 1, _moveable_save = 1, _moveable_warp = 1,
           _moveable_encounter = 1, _moveable_box = 1;

    char_player();
    void on_create() override;
    void on_step() override;
    void on_room_start() override;
    void on_alarm(int timer) override;

    bool may_act() const;
    // The character standing in the talk rectangle in front of the player, or nullptr.
    character* facing_character();
};

// The live player figure, or nullptr.
char_player* Char_GetPlayer();
