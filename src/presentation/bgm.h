#pragma once
// Music slots.
int BGM_Init();
int BGM_Step();
