#pragma once
// The in-game message box for errors the player must see: drawn over the screen, closed with
// confirm, and blocking the game underneath (nothing steps or draws) while it is shown.
#include <string>

// Shows `text` (lines split at '\n'); its lines also go to the console. A box asked for while
// another is shown follows it once that one is closed.
void MessageBox_Show(const std::string& text);
// The same for the text of a string key, its "&" breaking the lines and `value` standing for
// its "<value>".
void MessageBox_ShowKey(const std::string& key, const std::string& value = "");
// 1 while a box is shown.
int MessageBox_IsShown();
