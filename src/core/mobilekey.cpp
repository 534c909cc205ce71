#include "core/mobilekey.h"

// Stand-in until the touch overlay lands.
BW_REGISTER(Mobilekey, bw::Instance) {}
