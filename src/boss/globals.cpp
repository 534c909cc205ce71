/*
 * Defines the single copy of the variables the boss objects share, then hands each to BW_GLOBAL
 * with a zero or empty value.
 */
#include "boss/globals.h"

#include "runtime/scripts.h"

// nd, QTEindex and debug are tested with ==, so store only whole numbers in them.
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
