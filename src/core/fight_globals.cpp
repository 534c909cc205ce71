/*
 * Defines the fight-wide numbers and registers each through BW_GLOBAL with a zero or empty start.
 * Seven of them outlive a run: Dravik_LoadSaves fills them from four small files, and the four
 * writers put them back.
 */
#include "core/fight_globals.h"

#include "core/replay.h"
#include "core/save_file.h"
#include "runtime/scripts.h"

double dravik, dravikLV, kr, shanghai, nd, nd0, nd1, nd2, QTEindex, die, f2, debug;
std::string heartmode;

BW_GLOBAL(dravik, 0);
BW_GLOBAL(dravikLV, 0);
BW_GLOBAL(kr, 0);
BW_GLOBAL(shanghai, 0);
BW_GLOBAL(nd, 0);
BW_GLOBAL(nd0, 0);
BW_GLOBAL(nd1, 0);
BW_GLOBAL(nd2, 0);
BW_GLOBAL(QTEindex, 0);
BW_GLOBAL(die, 0);
BW_GLOBAL(f2, 0);
BW_GLOBAL(heartmode, std::string());
BW_GLOBAL(debug, 0);

// Values stand by position, so each list must keep the order its writer below uses.
void Dravik_LoadSaves() {
    Save_ReadValues("dravik.sav", {{&die, 0, kCounterMax}, {&f2, 0, kCounterMax}});
    Save_ReadValues("draviknd.sav", {{&nd, 0, 2}});
    Save_ReadValues("dravikqte.sav", {{&QTEindex, 0, 1}});
    Save_ReadValues("dravikndtg.sav", {{&nd0, 0, 1}, {&nd1, 0, 1}, {&nd2, 0, 1}});
}

// Practice and replays never touch the counters or the cleared flags on disk.
bool Dravik_WriteCounters() { return Practice_IsActive() || Save_WriteValues("dravik.sav", {die, f2}); }
// Written in practice too, unlike the counters, as is the aim bar setting.
bool Dravik_WriteDifficulty() { return Save_WriteValues("draviknd.sav", {nd}); }
bool Dravik_WriteAimBar() { return Save_WriteValues("dravikqte.sav", {QTEindex}); }
bool Dravik_WriteCleared() { return Practice_IsActive() || Save_WriteValues("dravikndtg.sav", {nd0, nd1, nd2}); }
