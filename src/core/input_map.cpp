#include "core/input_map.h"

#include <vector>

#include "runtime/scripts.h"

// Stand-in until the input map lands: bindings are recorded, nothing reads them yet.
namespace {
struct Binding { int input, kind, device, button; };
std::vector<Binding> g_bindings;
}  // namespace

int Input_Init() { g_bindings.clear(); return 1; }
int Input_Uninit() { g_bindings.clear(); return 1; }
int Input_Bind(double input, double kind, double device, double button) {
    if (kind < 0 || kind > 2) return 0;
    g_bindings.push_back({int(input), int(kind), int(device), int(button)});
    return 1;
}

BW_SCRIPT(Input_Init);
BW_SCRIPT(Input_Uninit);
BW_SCRIPT(Input_Bind);
