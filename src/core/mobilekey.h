#pragma once
#include "runtime/object.h"

// The touch-control overlay.
class Mobilekey : public bw::Instance {};
