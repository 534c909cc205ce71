#pragma once
// The boss game's globals: composure gauge, KR, difficulty, cleared flags, counters.
#include <string>

extern double dravik, dravikLV, kr, shanghai, nd, nd0, nd1, nd2, QTEindex, die, f2, debug;
// Gravity direction of the last blue soul: "blueup", "bluedown", "blueleft" or "blueright".
extern std::string heartmode;
