#include "presentation/bgm.h"

#include "runtime/scripts.h"

// Stand-in until the music player lands.
int BGM_Init() { return 1; }
int BGM_Step() { return 1; }

BW_SCRIPT(BGM_Init);
BW_SCRIPT(BGM_Step);
