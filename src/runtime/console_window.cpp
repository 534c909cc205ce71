/*
 * Keeps a plain pointer to the attached window without owning it.
 */
#include "runtime/console_window.h"

namespace bw {
namespace {
ConsoleWindow* g_window = nullptr;
}
ConsoleWindow* console_window() { return g_window; }
void attach_console_window(ConsoleWindow* w) { g_window = w; }
}  // namespace bw
