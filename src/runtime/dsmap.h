#pragma once
// An ordered map from value to value (flag slots are numbers; string keys work too) and its
// one-line text form.
//
// The text form, as map_to_string writes it:
//
//   {}                              an empty map
//   {0:"SIN  ",1:25,2:0.1,"k":-0}   entries in key order, key ':' value, joined by ','
//
// - A number is the shortest decimal that reads back as exactly the same double
//   (25, 0.1, -0, 1e+300, inf, -inf, nan).
// - A string is in double quotes. Bytes 0x80 and up (UTF-8) are written as they are; a
//   backslash, a double quote and the bytes below 0x20 and 0x7F are escaped as \\ \" \n \r
//   \t or \xHH (two hex digits). So the text never holds a line break, whatever the strings.
// - Keys order as numbers first (by numeric value, NaN last) then strings (by bytes);
//   0 and -0 are one key.
//
// map_from_string accepts exactly this grammar, with spaces, tabs and line breaks allowed
// between tokens. Anything else (unknown escapes, raw control bytes inside quotes, missing
// separators, trailing text, a repeated key) makes it answer false and leave `out` untouched.
#include <map>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace bw {

struct value_key_less {
    bool operator()(const value& a, const value& b) const;
};

using ValueMap = std::map<value, value, value_key_less>;

std::string map_to_string(const ValueMap& m);
bool map_from_string(std::string_view text, ValueMap& out);
// The whole entries of a text up to its first fault: what a text that map_from_string refuses
// (one cut short, or damaged part way) still holds. An entry is whole once the ',' or '}' after
// it is there (a number at the cut may have lost digits). Empty when not even the '{' is there.
ValueMap map_prefix_from_string(std::string_view text);

} // namespace bw
