#pragma once
// Tests do not run the boot loader: the sprites a battle test measures are loaded here, once.
#include <initializer_list>
#include <string>

#include "gfx/sprite_text.h"
#include "runtime/assets.h"

namespace bwtest {

inline void load_sprites(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (bw::Assets::get().sprite_id(n) >= 0) continue;
        bw::gfx::Sprite s;
        if (bw::gfx::load_sprite_text(std::string(BW_SOURCE_DIR) + "/assets/sprites/" + n + ".txt", s))
            bw::Assets::get().add_sprite(std::move(s));
    }
}

}  // namespace bwtest
