#pragma once
// What the typer and the message box read of the player's input and where the typer's choice
// goes. Both live in core, a layer up (the input map and the flags), so core installs them when
// the program starts; until then nothing reads as pressed and a choice goes nowhere.

#include <string>

// The logical inputs, numbered as the input map numbers them.
inline constexpr int INPUT_UP = 0, INPUT_DOWN = 1, INPUT_LEFT = 2, INPUT_RIGHT = 3;
inline constexpr int INPUT_CONFIRM = 4, INPUT_CANCEL = 5, INPUT_MENU = 6;

namespace ui_input {

bool pressed(int input);
void choice_made(int choice);

// `text` with every key token (<confirm>, <cancel>, <menu>, <up> ... and <confirm.1> for one key
// only) replaced by the names of what the player has bound, for the device used last.
std::string hints(const std::string& text);

void set_pressed_source(bool (*fn)(int input));
void set_hint_source(std::string (*fn)(const std::string& text));
void set_choice_sink(void (*fn)(int choice));

}  // namespace ui_input
