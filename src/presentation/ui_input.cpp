/*
 * Forwards input queries and choices through two replaceable function pointers; a null one answers
 * false or drops the choice.
 */
#include "presentation/ui_input.h"

namespace ui_input {
namespace {
bool (*g_pressed)(int) = nullptr;
void (*g_choice)(int) = nullptr;
}  // namespace

bool pressed(int input) { return g_pressed && g_pressed(input); }
void choice_made(int choice) {
    if (g_choice) g_choice(choice);
}
void set_pressed_source(bool (*fn)(int)) { g_pressed = fn; }
void set_choice_sink(void (*fn)(int)) { g_choice = fn; }

}  // namespace ui_input
