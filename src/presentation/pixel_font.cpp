/*
 * Looks a font up by name and loads it on a miss; px and file count only on that first call, as
 * later ones match the name alone.
 */
#include "presentation/pixel_font.h"

#include <memory>

#include "gfx/font.h"
#include "presentation/console.h"
#include "runtime/assets.h"
#include "runtime/files.h"

bw::gfx::Font* PixelFont(const std::string& name, int px, const std::string& file) {
    bw::Assets& a = bw::Assets::get();
    int id = a.font_id(name);
    if (id < 0) {
        auto f = std::make_shared<bw::gfx::Font>();
        if (!f->load_file(bw::resolve_read(file), px, true)) {
            Console_OutputLine("Font \"" + name + "\" (" + file + ") could not be loaded: " + f->error());
            f->make_placeholder();
        }
        // A placeholder is stored as well, so a failed load is not tried again.
        id = a.add_font(f, name);
    }
    return a.font(id);
}
