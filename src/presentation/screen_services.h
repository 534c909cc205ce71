#pragma once
#include "runtime/object.h"

// Persistent screen services; they get their behaviour with the camera work.
class camera : public bw::Instance {};
class fader : public bw::Instance {};
class border : public bw::Instance {};
