#include "presentation/screen_services.h"

// Stand-ins until the camera, fader and border land.
BW_REGISTER(camera, bw::Instance) {}
BW_REGISTER(fader, bw::Instance) {}
BW_REGISTER(border, bw::Instance) {}
