#pragma once
// Scripted input for headless runs and tests: a text file of timed device events.
//
//   <frame> down|up|press <KEY>        press = down at <frame>, up at <frame>+1
//   <frame> mouse <x> <y>              interface-layer coordinates
//   <frame> mousedown|mouseup [left|right|middle]
//   <frame> touch <slot> <x> <y>       first touch of a slot goes down, later ones move it
//   <frame> untouch <slot>
//   <frame> pad <i> connect|disconnect
//   <frame> pad <i> down|up|press <BUTTON>
//   <frame> pad <i> axis <AXIS> <value>
//
// Frames count from 1. `#` starts a comment; blank lines are ignored. Words are not
// case-sensitive. Events of one frame keep file order (a press's release joins the next
// frame's list at the point where the press line was read).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input.h"

namespace bw {

using InputScript = std::map<int, std::vector<InputEvent>>;

// Frames run from 1 to this; one more is left for the release of a press on the last one.
inline constexpr int kLastScriptFrame = 2147483646;

// Pad buttons and axes, numbered as the window backend reports them.
enum PadButton {
    kPadA, kPadB, kPadX, kPadY, kPadBack, kPadGuide, kPadStart,
    kPadLeftStick, kPadRightStick, kPadLeftShoulder, kPadRightShoulder,
    kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight,
    kPadMisc1, kPadPaddle1, kPadPaddle2, kPadPaddle3, kPadPaddle4, kPadTouchpad,
};
enum PadAxisId { kAxisLeftX, kAxisLeftY, kAxisRightX, kAxisRightY, kAxisTriggerLeft, kAxisTriggerRight };

// Key name (ENTER, Z, 5, F2, GRAVE, ...) to the game's key code; -1 when unknown.
int key_code_from_name(std::string_view name);
// The script name of a key code ("Z", "ENTER"), or "" when it has none.
std::string key_name_from_code(int code);
// Pad button name (A, START, LB, DPAD_UP, ...) or number to its code; -1 when unknown.
int pad_button_from_name(std::string_view name);
// Pad axis name (LX, LY, RX, RY, LT, RT) or number; -1 when unknown.
int pad_axis_from_name(std::string_view name);

// Parses a whole script. On failure `out` is left empty and `error` says
// "line N: what is wrong".
bool parse_input_script(std::string_view text, InputScript& out, std::string* error);
// Reads and parses a file; errors start with the path.
bool load_input_script(const std::string& path, InputScript& out, std::string* error);

} // namespace bw
