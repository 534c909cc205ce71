#include "app/boot.h"

#include "runtime/runtime.h"

bool bramblewick_boot(bw::Runtime& /*rt*/, std::string& /*error*/) { return true; }
