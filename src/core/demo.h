#pragma once
// Demo recording and playback.
int Demo_Init();
int Demo_Uninit();
