#pragma once
// Localization.
int Lang_Init();
int Lang_Uninit();
int Lang_LoadList();
int Lang_LoadString(double lang);
int Lang_LoadSprite(double lang);
int Lang_LoadFont(double lang);
