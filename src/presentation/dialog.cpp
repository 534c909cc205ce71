#include "presentation/dialog.h"

#include "runtime/scripts.h"

// Stand-in until the dialog queue lands.
int Dialog_Init() { return 1; }
int Dialog_Uninit() { return 1; }

BW_SCRIPT(Dialog_Init);
BW_SCRIPT(Dialog_Uninit);
