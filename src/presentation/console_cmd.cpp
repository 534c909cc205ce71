#include "presentation/console.h"

// Stand-in until the command language lands: lines are accepted and do nothing.
bw::value Console_ExecuteCmd(const std::string& /*line*/) { return bw::value(0.0); }
