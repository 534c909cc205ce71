#pragma once
// Sprites kept as text pixel art. One file is one sprite; its name is the file name without
// the extension. Lines (keywords first; blank lines and lines starting with "//" are skipped
// outside frames):
//
//   size W H            frame size in pixels (required, before the first frame)
//   origin X Y          default 0 0
//   bbox L T R B        collision box, inclusive; default: the frames' opaque pixels
//   precise             build per-pixel collision masks
//   colour C VALUE      palette entry: one character C (not a space) and #RRGGBB, #RRGGBBAA or none
//   frame               the next H lines are the frame's rows, W palette characters each
//
// "." is transparent unless the palette says otherwise. Unknown characters and short rows are
// transparent and reported as warnings; a file without size or frames fails and gives a 1x1
// transparent sprite, so a broken asset shows as nothing rather than stopping the game.
#include <string>
#include <string_view>

#include "gfx/sprite.h"

namespace bw::gfx {

// `error` gets a line per problem ("file:line: message"), warnings included.
bool load_sprite_text(const std::string& path, Sprite& out, std::string* error = nullptr);
bool parse_sprite_text(std::string_view text, const std::string& name, Sprite& out, std::string* error = nullptr);

} // namespace bw::gfx
