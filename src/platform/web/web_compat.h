#pragma once
// Force-included in the browser build only, for what its toolchain lacks.

// One WebAssembly target: no per-CPU clones (the empty attribute list that remains is valid).
#define target_clones(...)
