#pragma once
// The console facade: every module hands its diagnostic lines and status texts to the
// developer console through these procedures. Without an attached window they do nothing.
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/value.h"

// The interpreter is built in; it only ever sees lines when a window is attached.
inline constexpr bool KERN_CONSOLE_ENABLED = true;

// The console's macro table, created by Console_Init.
extern std::unique_ptr<std::unordered_map<std::string, bw::value>> _kern_console_map_macro;

int Console_Init();
int Console_Uninit();
int Console_OutputLine(const std::string& text);
int Console_Output(const std::string& text);
int Console_Clear();
int Console_IsVisible();
int Console_SetVisible(double flag);
int Console_SetStatusNumber(double count);
int Console_SetStatusRatio(double cell, double fraction);
int Console_SetStatusText(double cell, const std::string& text);
int Console_GetInputNumber();
std::string Console_GetInput();
int Console_PopInput();
int Console_Step();

// The command language (console_cmd.cpp).
bw::value Console_ExecuteCmd(const std::string& line);
// One typed line as Console_Step runs it: echoed, then executed.
void Console_RunLine(const std::string& line);
