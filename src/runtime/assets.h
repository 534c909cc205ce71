#pragma once
// The game's assets by name and by number: sprites and fonts (rooms, types and scripts have
// registries of their own; sounds live in the mixer's bank).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/sprite.h"
#include "runtime/name_hash.h"

namespace bw::gfx { class Font; }

namespace bw {

class Assets {
public:
    static Assets& get();

    // Adds a sprite: a numbered name (below) gets its number, `want_id` a fixed one, else the next free one.
    int add_sprite(gfx::Sprite s, int want_id = -1);
    // Keeps a number for the sprite that other code reaches by it, even before (or without) its file.
    // Numbered names outlive clear(): they are part of the program, not of the loaded data.
    static void number_sprite(const char* name, int id);
    static int sprite_number(std::string_view name);  // -1 for a name without a fixed number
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
    NameMap<int> sprite_names_;
    int next_sprite_ = 0;
    std::unordered_map<int, std::shared_ptr<gfx::Font>> fonts_;
    NameMap<int> font_names_;
    int next_font_ = 0;
};

// Gives a sprite name its fixed number, from a namespace-scope declaration beside the code that uses it.
struct SpriteNumber {
    SpriteNumber(const char* name, int id) { Assets::number_sprite(name, id); }
};

}  // namespace bw
