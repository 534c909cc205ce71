/*
 * Forwards each call to a function pointer installed at run time; while that pointer is null, an
 * input reads as false, a choice is dropped and a text comes back unchanged.
 */
#include "presentation/ui_input.h"

namespace ui_input {
namespace {
bool (*g_pressed)(int) = nullptr;
void (*g_choice)(int) = nullptr;
std::string (*g_hints)(const std::string&) = nullptr;
}  // namespace

bool pressed(int input) { return g_pressed && g_pressed(input); }
void choice_made(int choice) {
    if (g_choice) g_choice(choice);
}
std::string hints(const std::string& text) { return g_hints ? g_hints(text) : text; }
void set_pressed_source(bool (*fn)(int)) { g_pressed = fn; }
void set_hint_source(std::string (*fn)(const std::string&)) { g_hints = fn; }
void set_choice_sink(void (*fn)(int)) { g_choice = fn; }

}  // namespace ui_input
