#pragma once
// Voice groups of the typer: each a list of blip sounds by name.
#include <string>
#include <vector>

inline constexpr int TYPER_VOICE_GROUPS = 3;

// The sound names of group 0..2; empty for any other group.
const std::vector<std::string>& Voice_Group(int group);
