/*
 * Loads fonts so that a caller has something to draw with even when the file can't be read.
 * PixelFont looks a name up in the asset registry and, on a miss, has ShippedFont_Load fill a new
 * font that it then registers. A failed load goes through tell_missing, which works out the reason
 * from the file system.
 */
#include "presentation/pixel_font.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "gfx/font.h"
#include "presentation/console.h"
#include "runtime/assets.h"
#include "runtime/files.h"

// The Debian packages that hold the faces (cmake/fonts.cmake).
#ifndef BW_FONT_PACKAGES
#define BW_FONT_PACKAGES ""
#endif

namespace {

// Without its face a text is drawn as boxes; a player only sees standard error, so it is said there.
void tell_missing(const std::string& file, const std::string& error) {
    static std::set<std::string> told;
    // insert gives false in its second part for a name already in the set, so a repeat ends here.
    if (!told.insert(file).second) return;
    std::string why = error;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::path(bw::game_dir()) / file;
    // is_symlink looks at the link itself while exists follows it, so both tests together pick out
    // a link whose target is gone.
    if (std::filesystem::is_symlink(link, ec) && !std::filesystem::exists(link, ec))
        why = "it links to " + std::filesystem::read_symlink(link, ec).string() + ", which is not there";
    else if (!std::filesystem::exists(std::filesystem::symlink_status(link, ec)))
        why = "there is no " + link.string();
    std::string line = "font " + file + " cannot be read (" + why + "); its texts show as boxes.";
    if (*BW_FONT_PACKAGES && file.rfind("fonts/", 0) == 0) line += std::string(" The game's fonts come from the packages ") + BW_FONT_PACKAGES + ".";
    std::fprintf(stderr, "bramblewick: %s\n", line.c_str());
    Console_OutputLine(line);
}

}  // namespace

bool ShippedFont_Load(bw::gfx::Font& font, const std::string& file, int px, bool mono, int face) {
    const std::string path = bw::resolve_read(file);
    // An empty path means the name was refused before any load, and font.error() would have
    // nothing to say about it.
    if (!path.empty() && font.load_file(path, px, mono, face)) return true;
    tell_missing(file, path.empty() ? "it leaves the game folder" : font.error());
    font.make_placeholder();
    return false;
}

bw::gfx::Font* PixelFont(const std::string& name, int px, const std::string& file) {
    bw::Assets& a = bw::Assets::get();
    int id = a.font_id(name);
    // Only the first call for a name uses px and file: after a call with 16, one with 32 under the
    // same name still gets the 16 pixel font. A placeholder is registered too, so a failed load is
    // not tried again.
    if (id < 0) {
        auto f = std::make_shared<bw::gfx::Font>();
        ShippedFont_Load(*f, file, px, true);
        id = a.add_font(f, name);
    }
    return a.font(id);
}
