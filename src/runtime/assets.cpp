/*
 * Keeps sprites and fonts in tables keyed by number, each with a second table from name to number.
 * The fixed sprite numbers sit in a static registry outside the Assets object, which is why
 * clear() leaves them alone. add_sprite consults that registry twice, to give a numbered name its
 * number and to keep automatic numbers off the reserved ones.
 */
#include "runtime/assets.h"

#include <algorithm>
#include <cassert>

namespace bw {

namespace {
// name -> number, and the numbers taken, for the numbered sprites
struct Numbered {
    NameMap<int> by_name;
    std::vector<int> ids;
};
// Built on the first call, so namespace-scope SpriteNumber objects can register in whatever order
// the source files are initialized.
Numbered& numbered() {
    static Numbered n;
    return n;
}
bool is_numbered(int id) {
    const auto& ids = numbered().ids;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

Assets& Assets::get() {
    static Assets a;
    return a;
}

void Assets::number_sprite(const char* name, int id) {
    assert(!is_numbered(id) && "two sprites are given one number");
    numbered().by_name[name] = id;
    numbered().ids.push_back(id);
}

int Assets::sprite_number(std::string_view name) {
    auto it = numbered().by_name.find(name);
    return it == numbered().by_name.end() ? -1 : it->second;
}

int Assets::add_sprite(gfx::Sprite s, int want_id) {
    ++generation_;
    int id = want_id >= 0 ? want_id : sprite_number(s.name);
    // An id already in use is never overwritten, not even one asked for: adding a numbered sprite
    // twice leaves the first in place and points the name at the second, under a free id.
    if (id < 0 || sprites_.count(id)) {
        while (sprites_.count(next_sprite_) || is_numbered(next_sprite_)) ++next_sprite_;
        id = next_sprite_++;
    }
    s.id = id;
    s.note_alike_rows();
    if (!s.name.empty()) sprite_names_[s.name] = id;
    sprites_[id] = std::move(s);
    return id;
}

const gfx::Sprite* Assets::sprite(int id) const {
    auto it = sprites_.find(id);
    return it == sprites_.end() ? nullptr : &it->second;
}

gfx::Sprite* Assets::sprite_mut(int id) {
    auto it = sprites_.find(id);
    return it == sprites_.end() ? nullptr : &it->second;
}

int Assets::sprite_id(std::string_view name) const {
    auto it = sprite_names_.find(name);
    return it == sprite_names_.end() ? -1 : it->second;
}

bool Assets::delete_sprite(int id) {
    auto it = sprites_.find(id);
    if (it == sprites_.end()) return false;
    ++generation_;
    auto n = sprite_names_.find(it->second.name);
    // The name may have passed to a later sprite, whose entry has to stay.
    if (n != sprite_names_.end() && n->second == id) sprite_names_.erase(n);
    sprites_.erase(it);
    return true;
}

int Assets::add_font(std::shared_ptr<gfx::Font> f, const std::string& name) {
    int id = next_font_++;
    fonts_[id] = std::move(f);
    if (!name.empty()) font_names_[name] = id;
    return id;
}

gfx::Font* Assets::font(int id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : it->second.get();
}

int Assets::font_id(std::string_view name) const {
    auto it = font_names_.find(name);
    return it == font_names_.end() ? -1 : it->second;
}

bool Assets::delete_font(int id) {
    if (!fonts_.erase(id)) return false;
    // The name isn't stored with the font, so it is searched by id; add_font enters at most one
    // name per id, so the first match is enough.
    for (auto it = font_names_.begin(); it != font_names_.end(); ++it)
        if (it->second == id) { font_names_.erase(it); break; }
    return true;
}

void Assets::clear() {
    ++generation_;
    sprites_.clear(); sprite_names_.clear(); next_sprite_ = 0;
    fonts_.clear(); font_names_.clear(); next_font_ = 0;
}

}  // namespace bw
