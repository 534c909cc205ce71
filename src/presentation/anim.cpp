#include "presentation/anim.h"

#include "runtime/scripts.h"

// Stand-in until the tween engine lands.
int Anim_Init() { return 1; }
int Anim_Step() { return 1; }
int Anim_Uninit() { return 1; }

BW_SCRIPT(Anim_Init);
BW_SCRIPT(Anim_Step);
BW_SCRIPT(Anim_Uninit);
