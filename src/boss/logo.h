#pragma once
// The title screen: title art, key hints, the settings panel with notes and credits, and the
// four small save files of the boss game.
#include <string>

#include "runtime/object.h"

class logo : public bw::Instance {
public:
    double _hint = 0;
    double start = 0;
    double set = 0;  // 0 closed, 1 settings, 2 notes, 3 credits
    double xx = 0, yy = 0, yyy = -20, yyyy = 520;
    double xz1 = 0, xz2 = 0, xz3 = 0, xz4 = 0, xz5 = 0;
    double bm = -1;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_room_end() override;
    void on_draw() override;
};

// Reads the save files into the globals, each value clamped to its range (a missing file leaves 0;
// a damaged one is read as far as it goes, copied aside and reported).
void Logo_LoadSaves();
void Logo_ReadCounters();  // die, f2
void Logo_ReadSettings();  // nd, QTEindex, nd0..nd2
// The death and restart counters stop here, well inside exact whole numbers.
inline constexpr double kCounterMax = 999999999;
// Each rewrites its whole file; false when it could not be written.
bool Logo_WriteCounters();    // "dravik.sav": die, f2
bool Logo_WriteDifficulty();  // "draviknd.sav": nd
bool Logo_WriteAimBar();      // "dravikqte.sav": QTEindex
bool Logo_WriteCleared();     // "dravikndtg.sav": nd0, nd1, nd2
