#pragma once
// The shipped faces: files under fonts/ beside the game (links to the system's font packages).
#include <string>

namespace bw::gfx { class Font; }

// Loads `file` as the game names it ("fonts/unifont.otf"). A face that can't be read is told once
// per file on standard error, naming where it should come from, and as a console line; the font
// is then the built-in placeholder and false is returned.
bool ShippedFont_Load(bw::gfx::Font& font, const std::string& file, int px, bool mono, int face = 0);

// A shipped pixel face at a size, loaded once and kept in the asset registry under `name`.
// Never null: a missing font file gives the placeholder (told as for ShippedFont_Load).
bw::gfx::Font* PixelFont(const std::string& name, int px = 16, const std::string& file = "fonts/unifont.otf");
