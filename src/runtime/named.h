#pragma once
// Names of object types and sprites that code refers to, each looked up once and kept. Every one
// is declared at namespace scope, so it is known before the game starts: start-up checks them all
// (unresolved_names) and a misspelt name stops the game with its name, instead of quietly finding
// or drawing nothing later. A name also lets a lower layer refer to a type an upper layer registers.
#include <string>
#include <vector>

namespace bw {

namespace gfx { struct Sprite; }

class TypeName {
public:
    explicit TypeName(const char* name);
    TypeName(const TypeName&) = delete;
    TypeName& operator=(const TypeName&) = delete;
    const char* name() const { return name_; }
    int id() const;  // kNone when no type has the name

private:
    friend std::vector<std::string> unresolved_names();
    const char* name_;
    mutable int id_ = -1;
    mutable unsigned generation_ = 0;
    const TypeName* next_;
};

class SpriteName {
public:
    explicit SpriteName(const char* name);
    SpriteName(const SpriteName&) = delete;
    SpriteName& operator=(const SpriteName&) = delete;
    const char* name() const { return name_; }
    int id() const;                      // -1 when no sprite has the name
    const gfx::Sprite* sprite() const;  // nullptr when none

private:
    friend std::vector<std::string> unresolved_names();
    void resolve() const;
    const char* name_;
    mutable int id_ = -1;
    mutable const gfx::Sprite* sprite_ = nullptr;
    mutable unsigned generation_ = 0;
    const SpriteName* next_;
};

// A procedure a lower layer calls by name because an upper layer registers it.
class ScriptName {
public:
    explicit ScriptName(const char* name);
    ScriptName(const ScriptName&) = delete;
    ScriptName& operator=(const ScriptName&) = delete;
    const char* name() const { return name_; }

private:
    friend std::vector<std::string> unresolved_names();
    const char* name_;
    const ScriptName* next_;
};

// "type NAME", "sprite NAME" and "procedure NAME" for every declared name nothing answers to, in
// declaration order per kind; empty when all resolve.
std::vector<std::string> unresolved_names();

}  // namespace bw
