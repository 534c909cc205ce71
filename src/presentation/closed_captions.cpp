#include "presentation/closed_captions.h"

#include "runtime/scripts.h"

// Stand-in until captions land: the service object exists, captions are not shown yet.
BW_REGISTER(closed_captions, bw::Instance) {}

int CC_Add(const std::string&, double) { return 1; }

BW_SCRIPT(CC_Add);
