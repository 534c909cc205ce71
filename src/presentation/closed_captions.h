#pragma once
#include <string>

#include "runtime/object.h"

class closed_captions : public bw::Instance {};

int CC_Add(const std::string& text, double duration = 0);
