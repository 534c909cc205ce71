/*
 * Links each declared name into a list of its kind at construction, and looks type and sprite
 * names up on first use. The answer is kept with the generation number of the registry or assets
 * it came from and looked up again when that number changes. The check for unresolved names walks
 * the three lists and resolves each entry.
 */
#include "runtime/named.h"

#include "runtime/assets.h"
#include "runtime/object.h"
#include "runtime/scripts.h"

namespace bw {
namespace {
// Constant-initialised, so declarations in any file's static initialisers find them ready.
constinit const TypeName* g_types = nullptr;
constinit const SpriteName* g_sprites = nullptr;
constinit const ScriptName* g_scripts = nullptr;
}  // namespace

TypeName::TypeName(const char* name) : name_(name), next_(g_types) { g_types = this; }

int TypeName::id() const {
    const TypeRegistry& reg = TypeRegistry::get();
    if (generation_ != reg.generation() || generation_ == 0) {
        const ObjectType* t = reg.find(name_);  // finalises the registry first if needed
        id_ = t ? t->id : kNone;
        // Read afresh after find, which may have finalised the registry and raised the number.
        generation_ = reg.generation();
    }
    return id_;
}

SpriteName::SpriteName(const char* name) : name_(name), next_(g_sprites) { g_sprites = this; }

ScriptName::ScriptName(const char* name) : name_(name), next_(g_scripts) { g_scripts = this; }

void SpriteName::resolve() const {
    const Assets& a = Assets::get();
    if (generation_ == a.generation()) return;
    id_ = a.sprite_id(name_);
    // A missing sprite is remembered too, so it is not searched for again within the same
    // generation.
    sprite_ = id_ >= 0 ? a.sprite(id_) : nullptr;
    generation_ = a.generation();
}

int SpriteName::id() const {
    resolve();
    return id_;
}

const gfx::Sprite* SpriteName::sprite() const {
    resolve();
    return sprite_;
}

std::vector<std::string> unresolved_names() {
    std::vector<std::string> out;
    for (const TypeName* t = g_types; t; t = t->next_)
        if (t->id() == kNone) out.push_back(std::string("type ") + t->name_);
    for (const SpriteName* s = g_sprites; s; s = s->next_)
        if (s->id() < 0) out.push_back(std::string("sprite ") + s->name_);
    // Procedure names keep no cached answer, so the registry is asked directly.
    for (const ScriptName* p = g_scripts; p; p = p->next_)
        if (!ScriptRegistry::get().find(std::string_view(p->name_))) out.push_back(std::string("procedure ") + p->name_);
    return out;
}

}  // namespace bw
