#pragma once
// Encounters.
int Encounter_Init();
int Encounter_Uninit();
