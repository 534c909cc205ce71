#pragma once
// The game's assets by name and by number: sprites and fonts (rooms, types and scripts have
// registries of their own; sounds live in the mixer's bank).
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gfx/sprite.h"
#include "runtime/name_hash.h"

namespace bw::gfx { class Font; }

namespace bw {

class Assets {
public:
    static Assets& get();

    // Adds a sprite; `want_id` keeps a fixed number (the numbered sprites), else the next free one.
    int add_sprite(gfx::Sprite s, int want_id = -1);
    // Keeps a number for the sprite that other code reaches by it, even before (or without) its file.
    void reserve_sprite_id(int id) { reserved_.insert(id); }
    const gfx::Sprite* sprite(int id) const;
    gfx::Sprite* sprite_mut(int id);
    int sprite_id(std::string_view name) const;  // -1 when unknown
    bool delete_sprite(int id);

    int add_font(std::shared_ptr<gfx::Font> f, const std::string& name);
    gfx::Font* font(int id) const;
    int font_id(std::string_view name) const;
    bool delete_font(int id);

    void clear();
    // Grows whenever the sprite table changes: a sprite id or pointer kept from an older one is stale.
    unsigned generation() const { return generation_; }

private:
    unsigned generation_ = 1;
    std::unordered_map<int, gfx::Sprite> sprites_;
    std::unordered_set<int> reserved_;
    NameMap<int> sprite_names_;
    int next_sprite_ = 0;
    std::unordered_map<int, std::shared_ptr<gfx::Font>> fonts_;
    NameMap<int> font_names_;
    int next_font_ = 0;
};

}  // namespace bw
