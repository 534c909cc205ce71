#pragma once
// The colour names texts and scripts may use: white, black, red, yellow, gray, gray_dark,
// gray_light. An unknown name is white.
#include <string>

double GetColorFromString(const std::string& name);
