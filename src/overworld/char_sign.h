#pragma once
// Signs: characters that never turn and show their text when talked to.
#include <string>

#include "overworld/char.h"

// A character that never turns and shows its text when talked to.
class char_sign : public character {
public:
    std::string text;
    char_sign() { dir_locked = 1; }
    void on_user(int hook) override;
};


// The save point: says its text if it has one, fills HP and opens the save screen. All its
// animations run at a third of a frame per step, so it twinkles while standing.
class char_save : public char_sign {
public:
    char_save();
    void on_user(int hook) override;
};
