#pragma once
#include <string>
#include <utility>
#include <vector>

#include "presentation/ui_input.h"
// The input map: seven logical inputs, each bound to any number of physical buttons, read as
// one of four states per frame.
//
// Binding kinds and their button codes:
//   INPUT_TYPE_KEYBOARD 0  button = key code (Enter 13, Shift 16, Control 17, arrows 37..40,
//                          letters 65..90, ...); device is stored but not used.
//   INPUT_TYPE_GAMEPAD  1  device = pad index 0..3; button = pad button code:
//                          0 A, 1 B, 2 X, 3 Y, 4 Back, 5 Guide, 6 Start, 7 left stick,
//                          8 right stick, 9 left shoulder, 10 right shoulder, 11 d-pad up,
//                          12 d-pad down, 13 d-pad left, 14 d-pad right, 15 misc,
//                          16..19 paddles 1..4, 20 touchpad.
//   INPUT_TYPE_MOUSE    2  button = 0 left, 1 right, 2 middle; device is stored but not used.
// A code outside these ranges is accepted and simply never shows activity.

// INPUT_UP .. INPUT_MENU (0..6) come with the typer's view of the input.

inline constexpr int INPUT_TYPE_KEYBOARD = 0, INPUT_TYPE_GAMEPAD = 1, INPUT_TYPE_MOUSE = 2;

inline constexpr int INPUT_STATE_NONE = 0, INPUT_STATE_HELD = 1, INPUT_STATE_PRESSED = 2,
                     INPUT_STATE_RELEASED = 3;

int Input_Init();
int Input_Uninit();
// Appends a binding; 0 (nothing stored) for a kind that is not one of the whole numbers 0..2.
int Input_Bind(double input, double kind, double device, double button);
// Drops every binding of the input; 0 when it had none.
int Input_Unbind(double input);
// 0..3 for this frame: the override when one is set, else the last active binding decides.
int Input_GetState(double input);
bool Input_IsHeld(double input);      // held or pressed
bool Input_IsPressed(double input);
bool Input_IsReleased(double input);
int Input_SetStateOverride(double input, double state);
// The keyboard key that reaches `input`: `preferred` while it is bound to it, else the input's
// first keyboard key, else `preferred` (for an input with no keys at all).
int Input_KeyFor(double input, int preferred);
// The bindings of `input`, in the order they were bound, as (kind, button) pairs.
std::vector<std::pair<int, int>> Input_Bindings(double input);
// What reaches `input` on the device the player used last, as a hint names it: every keyboard key,
// single letters first ("Z or ENTER"), or the gamepad's button ("A"); `first_only` keeps one.
std::string Input_HintName(double input, bool first_only = false);
// `text` with its key tokens filled in (ui_input::hints); with `markup` the names are typer markup.
std::string Input_FillHints(const std::string& text, bool markup = false);
// Whether hints name the gamepad's buttons now (the device a button last went down on).
bool Input_HintsForPad();
// 0 when the input had no override.
int Input_RemoveStateOverride(double input);
