#pragma once
// The boss as an overworld figure: the short meeting before the fight. The death counter `die`
// picks one of five scripts, each shorter than the last; every one ends by starting encounter 0.
#include <string>
#include <vector>

#include "overworld/char.h"

// The markup that ends a meeting: the boss encounter with its transition, without the "!".
inline constexpr const char* VESK_SCENE_ENCOUNTER = "{script `Encounter_Start` 0 1 0}";
inline constexpr int VESK_SCENE_SCRIPTS = 5;

class char_vesk : public character {
public:
    double time = 0;  // the scene's frame counter; stands still while a dialog box is open

    char_vesk();
    void on_create() override;
    void on_step() override;

    // The script for the death count (4 and above share the last), run once a frame.
    void run_script(int script);

private:
    void script_first();
    void script_second();
    void script_third();
    void script_fourth();
    void script_last();
    // Queues and opens a dialog and moves the counter past this frame.
    void say(int script, int dialog);
    void freeze_player();
};

// Which script a death count plays: 0..4.
int VeskScene_Script(double deaths);
// The pages of one dialog of a script, in the order the script opens them (empty past the last).
std::vector<std::string> VeskScene_Pages(int script, int dialog);
// How many dialogs a script opens.
int VeskScene_DialogCount(int script);
