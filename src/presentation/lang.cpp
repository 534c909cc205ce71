#include "presentation/lang.h"

#include "runtime/scripts.h"

// Stand-in until localization lands.
int Lang_Init() { return 1; }
int Lang_Uninit() { return 1; }
int Lang_LoadList() { return 0; }
int Lang_LoadString(double) { return 0; }
int Lang_LoadSprite(double) { return 0; }
int Lang_LoadFont(double) { return 0; }

BW_SCRIPT(Lang_Init);
BW_SCRIPT(Lang_Uninit);
BW_SCRIPT(Lang_LoadList);
BW_SCRIPT(Lang_LoadString);
BW_SCRIPT(Lang_LoadSprite);
BW_SCRIPT(Lang_LoadFont);
