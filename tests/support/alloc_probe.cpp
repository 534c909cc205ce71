// The count behind alloc_probe: every allocation in a game test binary passes here.
#include "support/alloc_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_screen_allocations{0};
}  // namespace
long alloc_probe::screen_allocations() { return g_screen_allocations.load(); }
void* operator new(std::size_t n) {
    if (n >= 640 * 480 * 4) ++g_screen_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// malloc and free are a matching pair; the warning does not see through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
