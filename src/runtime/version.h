#pragma once
// The game's one version, set by the build from the project's version (CMakeLists.txt).
namespace bw {
// "0.6.0"
const char* version();
}  // namespace bw
