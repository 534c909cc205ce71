// PNG files in the browser build: there is no libpng here. Screenshots come from the canvas
// (see app/web_main.cpp); shipped art is text, so only a locale's own PNG sprites are affected.
#include "gfx/image.h"

namespace bw::gfx {

bool load_png(const std::string& path, Image& out, std::string* error) {
    out = Image();
    if (error) *error = "png: " + path + ": PNG images are not read in the browser build";
    return false;
}

bool save_png(const std::string& path, const Image&, std::string* error) {
    if (error) *error = "png: " + path + ": the browser build takes screenshots from the canvas";
    return false;
}

} // namespace bw::gfx
