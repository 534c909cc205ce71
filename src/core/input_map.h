#pragma once
// The seven logical inputs and their bindings.
inline constexpr int INPUT_UP = 0, INPUT_DOWN = 1, INPUT_LEFT = 2, INPUT_RIGHT = 3;
inline constexpr int INPUT_CONFIRM = 4, INPUT_CANCEL = 5, INPUT_MENU = 6;
inline constexpr int INPUT_TYPE_KEYBOARD = 0;

int Input_Init();
int Input_Uninit();
int Input_Bind(double input, double kind, double device, double button);
