#pragma once
// Pieces the overworld screens share: their typers, framed boxes, the soul cursor, sounds.
#include <string>

// Every overworld screen text starts with this markup.
inline constexpr const char* UI_TEXT_PREFIX = "{shadow false}{scale 2}{font 1}{instant true}{gui true}{depth -200}";

namespace bw_ui {
// A typer at (x, y) on the interface layer showing the prefix and `text`; answers its id.
double typer(double x, double y, const std::string& text);
// Destroys the typer `inst` names, if it lives, and sets `inst` to -4.
void drop(double& inst);
// A white rectangle with a black one 6 pixels inside it.
void frame_box(double x, double y, double w, double h);
void fill(double x, double y, double w, double h, unsigned colour);
// The red soul at (x, y).
void cursor(double x, double y);
void sound(const char* name);
bool dialog_open();
}  // namespace bw_ui
