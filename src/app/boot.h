#pragma once
#include <string>

namespace bw { class Runtime; }

// Loads what the game needs before its first frame: sprites, sounds, fonts.
bool bramblewick_boot(bw::Runtime& rt, std::string& error);
