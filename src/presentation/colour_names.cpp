/*
 * Maps a colour name to its number by exact, case-sensitive comparison, with red in the lowest
 * byte: "red" is 255, "yellow" 65535.
 */
#include "presentation/colour_names.h"

#include "runtime/scripts.h"

double GetColorFromString(const std::string& name) {
    if (name == "white") return 16777215;
    if (name == "black") return 0;
    if (name == "red") return 255;
    if (name == "yellow") return 65535;
    if (name == "gray") return 8421504;
    if (name == "gray_dark") return 4210752;
    if (name == "gray_light") return 12632256;
    return 16777215;
}

BW_SCRIPT(GetColorFromString);
