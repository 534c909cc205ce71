#pragma once
// The tween engine.
int Anim_Init();
int Anim_Step();
int Anim_Uninit();
