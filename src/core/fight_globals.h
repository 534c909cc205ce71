#pragma once
// The boss game's fight-wide globals (composure gauge, KR, difficulty, cleared flags, counters)
// and the four small files that keep some of them between runs. They live here, under battle/
// and boss/, because the player, the items, the status line and the game-over screen read them.
#include <string>

extern double dravik, dravikLV, kr, shanghai, nd, nd0, nd1, nd2, QTEindex, die, f2, debug;
// Gravity direction of the last blue soul: "blueup", "bluedown", "blueleft" or "blueright".
extern std::string heartmode;

// Reads the four files into the globals, each value clamped to its range (a missing file leaves 0;
// a damaged one is read as far as it goes, copied aside and reported).
void Dravik_LoadSaves();
// The death and restart counters stop here, well inside exact whole numbers.
inline constexpr double kCounterMax = 999999999;
// Each rewrites its whole file; false when it could not be written.
bool Dravik_WriteCounters();    // "dravik.sav": die, f2
bool Dravik_WriteDifficulty();  // "draviknd.sav": nd
bool Dravik_WriteAimBar();      // "dravikqte.sav": QTEindex
bool Dravik_WriteCleared();     // "dravikndtg.sav": nd0, nd1, nd2
