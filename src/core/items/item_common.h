#pragma once
// Helpers shared by the item, phone and box containers and the item types.
#include <string>

namespace bw_core {

// An existing type that is `base` itself or has `base` as its root ancestor.
bool in_family(double type, int base);
// Moves the valid entries of flag slots first..first+count-1 to the front, in order.
void pack(int first, int count, bool (*valid)(double));
int count_valid(int first, int count, bool (*valid)(double));
// A typer `define` command setting a text macro to a string.
std::string define_macro(const std::string& macro, const std::string& text);
// The last line of a healing text: measured against a 150 HP maximum, before healing.
std::string heal_line(double hp_before, double heal, const std::string& restored, const std::string& maxed);
// A healing item's whole text: "<key>.use", then "<key>.use.healed" or "<key>.use.full".
std::string heal_text(const std::string& key, double hp_before, double heal);

}  // namespace bw_core
