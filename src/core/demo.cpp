#include "core/demo.h"

#include "runtime/scripts.h"

// Stand-in until demo recording lands.
int Demo_Init() { return 1; }
int Demo_Uninit() { return 1; }

BW_SCRIPT(Demo_Init);
BW_SCRIPT(Demo_Uninit);
