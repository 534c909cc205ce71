/*
 * Returns the version text fixed when the program is compiled.
 */
#include "runtime/version.h"

#ifndef BW_VERSION
#error "BW_VERSION comes from the build (project(... VERSION ...) in CMakeLists.txt)"
#endif

namespace bw {
const char* version() { return BW_VERSION; }
}  // namespace bw
