#pragma once
// The debug console's command language: a line is split into tokens (numbers, macros,
// strings, command substitutions), `;` chains commands, and the first token names a command
// or a game script.
#include <span>
#include <string>
#include <vector>

#include "presentation/console.h"
#include "runtime/value.h"

// What is left of the line after its first unquoted `;`, waiting to run.
extern std::string _kern_console_cmd_split;

// Splits a line into tokens; 1 when at least one token came out. On an undefined macro the
// list is emptied, the remainder dropped, and 0 returned.
int Console_ParseCmd(const std::string& line, std::vector<bw::value>& tokens);
// Runs one tokenized command; the first token names it.
bw::value Console_ProcessCmd(std::span<const bw::value> tokens);
// Number-like: nothing but digits, "." and "-" (the empty text too).
int Console_IsRealString(const std::string& text);

int Console_DefineMacro(const bw::value& name, const bw::value& val);
int Console_UndefineMacro(const bw::value& name);
int Console_UndefineAllMacro();
bw::value Console_GetMacro(const bw::value& name);  // 0 when undefined
int Console_IsMacroDefined(const bw::value& name);
int Console_Custom();
