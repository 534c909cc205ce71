#pragma once
// The dialog queue.
int Dialog_Init();
int Dialog_Uninit();
