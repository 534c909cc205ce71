#include "core/encounter.h"

#include "runtime/scripts.h"

// Stand-in until encounters land.
int Encounter_Init() { return 1; }
int Encounter_Uninit() { return 1; }

BW_SCRIPT(Encounter_Init);
BW_SCRIPT(Encounter_Uninit);
