#pragma once
// A shipped pixel face at a size, loaded once and kept in the asset registry under `name`.
#include <string>

namespace bw::gfx { class Font; }

// Never null: a missing font file gives the built-in placeholder and one console line. `file` is
// found beside the game (the build copies the system faces there).
bw::gfx::Font* PixelFont(const std::string& name, int px = 16, const std::string& file = "fonts/unifont.otf");
